#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testsupport {

// A process started by a test. It runs in its own process group, and the whole group is killed
// when the object goes away, so a failing test never leaves servers behind.
class ChildProcess {
public:
    struct Options {
        std::string workingDir;                // empty: the test's own
        std::vector<std::string> extraEnv;     // "NAME=value" added to the test's environment
        std::string stdoutPath;                // empty: /dev/null
        std::string stderrPath;                // empty: /dev/null
    };

    ChildProcess(const std::vector<std::string>& argv, const Options& options);
    explicit ChildProcess(const std::vector<std::string>& argv) : ChildProcess(argv, Options{}) {}
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return m_pid; }
    bool running();
    // Sends a signal to the process (not its group).
    void signal(int signo) const;
    // Waits for the exit; the exit code, or 128 + signal number; nothing when the deadline passed.
    std::optional<int> wait(std::chrono::milliseconds deadline);
    // SIGTERM, then SIGKILL to the group after the grace time; returns the exit status.
    int stop(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Runs a command to its end within the deadline and returns its exit status and its stdout.
struct CommandResult {
    int status = -1;
    std::string output;
};
CommandResult RunCommand(const std::vector<std::string>& argv,
                         std::chrono::milliseconds deadline = std::chrono::seconds(60),
                         const ChildProcess::Options& options = {});

} // namespace testsupport
