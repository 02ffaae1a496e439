/*
 * Lets one process of the user hold a named mark at a time, using an exclusive flock on a file.
 * RuntimeFolder vets $XDG_RUNTIME_DIR, and PathFor uses the caller's fallback folder when that
 * check fails. Take opens, checks and locks the file, then writes the holder's process id into it;
 * the lock lasts until the destructor closes the descriptor or the process ends.
 */
#include "platform/InstanceMark.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string RuntimeFolder() {
    const char* folder = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    // lstat reports a symlink as a link rather than a folder, so a link pointing at a folder is
    // refused; any group or other permission bit rejects the folder too.
    if (folder == nullptr || folder[0] != '/' || lstat(folder, &info) != 0 ||
        !S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 0077) != 0) {
        return {};
    }
    return folder;
}

std::string InstanceMark::PathFor(const std::string& name, const std::string& fallbackFolder) {
    const std::string folder = RuntimeFolder();
    return (folder.empty() ? fallbackFolder : folder) + "/" + name;
}

InstanceMark::Result InstanceMark::Take(const std::string& name, const std::string& fallbackFolder,
                                        std::unique_ptr<InstanceMark>& mark) {
    const std::string path = PathFor(name, fallbackFolder);
    // O_NOFOLLOW refuses a symlink planted at the mark's name; O_CREAT makes the file on first
    // use.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Result::Failed;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(fd);
        errno = EPERM;
        return Result::Failed;
    }
    // Non-blocking: when another process holds the lock, flock fails at once with EWOULDBLOCK
    // instead of waiting.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        errno = error;
        return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed;
    }
    // The holder's process id, for whoever looks at the mark.
    const std::string pid = std::to_string(getpid()) + "\n";
    // Truncating first keeps a shorter pid from leaving digits of the previous holder's pid
    // behind; a failed write still leaves the mark taken.
    if (ftruncate(fd, 0) == 0) {
        (void)!pwrite(fd, pid.data(), pid.size(), 0);
    }
    mark.reset(new InstanceMark(fd, path));
    return Result::Taken;
}

InstanceMark::~InstanceMark() {
    close(m_fd);
}

} // namespace platform
