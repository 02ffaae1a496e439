#pragma once

// The page helper process (brimble-web): found next to the library or the program, started with
// one end of a socket pair as its descriptor 3, and ended with the object.

#include <memory>
#include <string>

#include <sys/types.h>

namespace BrimbleUI {

class HelperProcess {
public:
    // The helper's path: $BRIMBLE_WEB_HELPER when set, else "brimble-web" in the folder of the
    // library, else in the program's folder. Empty when none of them is an executable file.
    static std::string Find();

    // Starts the helper on that display; null (with the reason in `error`) when there is no
    // helper or it cannot be started.
    static std::unique_ptr<HelperProcess> Start(const std::string& display, std::string& error);

    // Closes the socket, which ends the helper; one that has not ended after a short grace
    // time is terminated. What is left of its process group (WebKit's own processes) is told to
    // end, and the helper is always reaped before this returns.
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // The library's end of the socket, non-blocking.
    int Fd() const { return m_fd; }
    pid_t Pid() const { return m_pid; }

private:
    HelperProcess(pid_t pid, int fd) : m_pid(pid), m_fd(fd) {}

    pid_t m_pid;
    int m_fd;
};

} // namespace BrimbleUI
