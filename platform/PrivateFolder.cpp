/*
 * Finds the user's temporary folder and makes folders below it private to the user.
 * EnsurePrivateFolder either creates the folder with mode 0700 or checks that an existing one is a
 * real folder owned by this user and tightens its mode. PrivateTempFolder combines the two steps.
 */
#include "platform/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    // Strips trailing slashes but keeps a lone "/", so "/tmp//" becomes "/tmp" and "/" stays "/".
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

bool EnsurePrivateFolder(const std::string& path) {
    // An existing path is accepted here and vetted below, since EEXIST says nothing about what the
    // path is.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    if (info.st_uid != geteuid()) {
        errno = EPERM;
        return false;
    }
    // Only a folder with group or other bits is changed, for example 0755 becomes 0700.
    if ((info.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) {
        return false;
    }
    return true;
}

std::string PrivateTempFolder(const std::string& name) {
    const std::string path = TempFolder() + "/" + name;
    return EnsurePrivateFolder(path) ? path : std::string();
}

} // namespace platform
