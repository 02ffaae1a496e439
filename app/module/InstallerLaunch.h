#pragma once

#include <cstdint>
#include <string>

namespace quarrow {

// The package file the download ends with, and what the package says it must be.
struct InstallerFile {
    std::string folder; // the download folder (absolute)
    std::string name;   // "data1_Ashmoor_Setup_D.exe"
    std::string md5;    // 32 hexadecimal digits
    int64_t size = 0;
};

// Starts the setup program only if the file at its path, at the moment of the start, is what
// was downloaded and verified: a regular file (not a symlink) owned by this user, of the
// package's size and MD5. Then its execute bits are set and that same open file is started
// (absolute path as argv[0], no other argument, the download folder as working folder).
// Reads the whole file: run it off the UI thread. Empty on success, else why not.
std::string VerifyAndStartInstaller(const InstallerFile& installer);

} // namespace quarrow
