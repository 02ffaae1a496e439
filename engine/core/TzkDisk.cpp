/*
 * Reports disk space and creates folders on Linux. GetDiskFreeSpaceW walks up from the path to a
 * folder that exists, because statvfs needs an existing path, and then reports that folder's file
 * system in bytes. CreateDirectoryBoost builds the whole missing chain of folders and logs when it
 * cannot.
 */
#include "core/TzkDisk.h"

#include "core/TzkLog.h"

#include <filesystem>
#include <sys/statvfs.h>
#include <system_error>

namespace TZK::CORE {

namespace {

// The path itself when it exists, else its nearest existing ancestor ("." for a relative path
// none of whose folders exists).
std::filesystem::path NearestExisting(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path current = path;
    while (!current.empty() && !std::filesystem::exists(current, error)) {
        const std::filesystem::path parent = current.parent_path();
        // The parent of "/" is "/" itself, so the walk stops at the root instead of looping.
        if (parent == current) {
            break;
        }
        current = parent;
    }
    // A relative path such as "a/b" where neither folder exists walks down to an empty path, which
    // is reported as the working directory.
    return current.empty() ? std::filesystem::path(".") : current;
}

} // namespace

TzkDiskSpaceInfo GetDiskFreeSpaceW(const std::string& strPath, int /*nWholePath*/) {
    TzkDiskSpaceInfo info;
    if (strPath.empty()) {
        return info;
    }
    info.strDrive = NearestExisting(strPath).string();
    struct statvfs fs {};
    if (statvfs(info.strDrive.c_str(), &fs) != 0) {
        return info;
    }
    // The block counts are in units of f_frsize; the 64-bit cast keeps large volumes from
    // overflowing.
    info.nTotalBytes = uint64_t(fs.f_blocks) * fs.f_frsize;
    info.nFreeBytes = uint64_t(fs.f_bavail) * fs.f_frsize;
    // f_bavail leaves out blocks reserved for the superuser, so the used count includes those
    // reserved blocks.
    info.nUsedBytes = info.nTotalBytes - info.nFreeBytes;
    return info;
}

bool CreateDirectoryBoost(const std::string& strPath) {
    if (strPath.empty()) {
        return false;
    }
    std::error_code error;
    if (std::filesystem::is_directory(strPath, error)) {
        return true;
    }
    // create_directories also returns false when another thread made the folder in the meantime;
    // the second check accepts that case.
    if (!std::filesystem::create_directories(strPath, error) &&
        !std::filesystem::is_directory(strPath, error)) {
        WriteLog("%s Create dir failed,dir: %s", "TZK::CORE::CreateDirectoryBoost",
                 strPath.c_str());
        return false;
    }
    return true;
}

} // namespace TZK::CORE
