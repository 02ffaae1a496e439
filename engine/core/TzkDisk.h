#pragma once

#include <cstdint>
#include <string>

namespace TZK::CORE {

// Free space of the file system that holds a path. On Linux the "drive" is the nearest
// existing folder on the path (the path itself when it exists).
struct TzkDiskSpaceInfo {
    std::string strDrive;
    uint64_t nTotalBytes = 0;
    uint64_t nUsedBytes = 0;
    uint64_t nFreeBytes = 0; // available to this user
};

// The counts are 0 when the path is empty or the system cannot answer. nWholePath is kept for
// callers; every Linux path is whole.
TzkDiskSpaceInfo GetDiskFreeSpaceW(const std::string& strPath, int nWholePath = 1);

// True when the folder exists or was created with all missing parents; an empty path gives
// false; a failure logs "%s Create dir failed,dir: %s".
bool CreateDirectoryBoost(const std::string& strPath);

} // namespace TZK::CORE
