#include "storage/GP2PSideFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <new>
#include <unistd.h>

namespace TZK::P2P {

namespace {

bool WriteAll(int nFd, const uint8_t* pBytes, size_t nLength) {
    size_t nDone = 0;
    while (nDone < nLength) {
        const ssize_t n = write(nFd, pBytes + nDone, nLength - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        nDone += size_t(n);
    }
    return true;
}

} // namespace

bool GP2PSideFile::Replace(const std::string& strPath, const std::vector<uint8_t>& bytes) {
    const std::string strTemp = TempPath(strPath);
    const int nFd = open(strTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (nFd < 0) {
        return false;
    }
    // No fdatasync: the record is never ahead of what a killed process leaves (the page cache
    // keeps both), and after a power loss the data it describes was not on the disk either; the
    // final MD5 check repairs what such a record claims. The rename alone keeps the old record
    // or the new one, never a torn mix (a record lost with the power makes the file new). A
    // flush per record cost tens of milliseconds on a busy disk, several times per file.
    bool bOk = WriteAll(nFd, bytes.data(), bytes.size());
    int nError = errno;
    if (close(nFd) != 0 && bOk) {
        bOk = false;
        nError = errno;
    }
    if (bOk && rename(strTemp.c_str(), strPath.c_str()) == 0) {
        return true;
    }
    if (bOk) {
        nError = errno;
    }
    unlink(strTemp.c_str());
    errno = nError;
    return false;
}

bool GP2PSideFile::Read(const std::string& strPath, size_t nMaxBytes, std::vector<uint8_t>& bytes) {
    const int nFd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0) {
        return false;
    }
    bool bOk = true;
    try {
        bytes.assign(nMaxBytes, 0);
    } catch (const std::bad_alloc&) {
        bOk = false;
    }
    size_t nDone = 0;
    while (bOk && nDone < nMaxBytes) {
        const ssize_t n = read(nFd, bytes.data() + nDone, nMaxBytes - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            bOk = false;
        } else if (n == 0) {
            break;
        } else {
            nDone += size_t(n);
        }
    }
    close(nFd);
    if (!bOk) {
        bytes.clear();
        return false;
    }
    bytes.resize(nDone);
    return true;
}

} // namespace TZK::P2P
