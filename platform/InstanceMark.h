#pragma once

#include <memory>
#include <string>

namespace platform {

// A mark that one process of the user holds at a time, in place of a named mutex: an exclusive
// lock on a file named after the mark in the user's runtime folder ($XDG_RUNTIME_DIR when it is
// a private folder of the user, else `fallbackFolder`). The lock goes with the process, however
// it ends; the descriptor is not inherited by programs the holder starts.
class InstanceMark {
public:
    enum class Result { Taken, HeldElsewhere, Failed };

    // Takes the mark named `name`; `mark` holds it when the result is Taken. On Failed, errno
    // tells why.
    static Result Take(const std::string& name, const std::string& fallbackFolder,
                       std::unique_ptr<InstanceMark>& mark);
    ~InstanceMark();
    InstanceMark(const InstanceMark&) = delete;
    InstanceMark& operator=(const InstanceMark&) = delete;

    const std::string& Path() const { return m_path; }
    // Where the mark named `name` lies (whether or not anyone holds it).
    static std::string PathFor(const std::string& name, const std::string& fallbackFolder);

private:
    InstanceMark(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    int m_fd;
    std::string m_path;
};

// The folder for per-session files of the user: $XDG_RUNTIME_DIR when it is a folder owned by
// the user that no one else can enter, else empty.
std::string RuntimeFolder();

} // namespace platform
