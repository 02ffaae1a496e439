/*
 * Reads and writes a file through a POSIX descriptor at explicit offsets with pread and pwrite,
 * and keeps its own cached position. Sequential Read and Write start from that position and then
 * move it past the bytes moved. The Seek calls only change the cached position. AllocationSpace
 * pre-allocates a file in paced steps across repeated calls; the m_bAllocating flag makes only the
 * first call extend the file, and closing the file clears that flag.
 */
#include "core/TzkFile.h"

#include "core/TzkLog.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TZK::CORE {

namespace {

// A failure line in the engine log (standard output belongs to the host); errno is kept for
// the caller.
void LogFailure(const char* szText) {
    // WriteLog may change errno itself, so the value is saved first and put back for the caller.
    const int nError = errno;
    WriteLog("%s%d", szText, nError);
    errno = nError;
}

} // namespace

TzkFileBase::~TzkFileBase() {
    CloseDescriptor();
}

bool TzkFileBase::IsAtEnd() {
    return GetPosition() == GetSize();
}

int64_t TzkFileBase::GetSize() {
    struct stat info {};
    // A closed file reports size 0 and leaves the cached m_nSize untouched.
    if (m_nFd < 0 || fstat(m_nFd, &info) != 0) {
        return 0;
    }
    m_nSize = info.st_size;
    return m_nSize;
}

int64_t TzkFileBase::GetPosition() {
    return m_nFd < 0 ? 0 : m_nPosition;
}

bool TzkFileBase::Open(const std::string& strPath) {
    return OpenShared(strPath, TZK_FILE_SHARE_READ_WRITE);
}

bool TzkFileBase::OpenShared(const std::string& strPath, uint32_t nShareMode) {
    return OpenFile(strPath, true, false, nShareMode);
}

bool TzkFileBase::OpenFile(const std::string& strPath, bool bWrite, bool bOverlapped,
                           uint32_t nShareMode) {
    CloseHandle();
    m_nPosition = 0;
    // Write access needs both bWrite and a share mode other than read-only. For example,
    // OpenShared(path, TZK_FILE_SHARE_READ) opens the file O_RDONLY, while TZK_FILE_SHARE_WRITE
    // still opens it read-write.
    const bool bReadWrite = bWrite && nShareMode != TZK_FILE_SHARE_READ;
    m_nFd = open(strPath.c_str(), (bReadWrite ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (m_nFd < 0) {
        LogFailure("TzkFile_Win32::OpenFile()! OpenFile file failed, error code:");
        return false;
    }
    if (!bReadWrite) {
        // Read-only opens tell the kernel the whole file will be read sequentially.
        posix_fadvise(m_nFd, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    m_bWrite = bReadWrite;
    m_bOverlapped = bOverlapped;
    // The size is cached now, so m_nSize is valid right after the open.
    GetSize();
    return true;
}

bool TzkFileBase::NewFile(const std::string& strPath) {
    CloseHandle();
    m_nPosition = 0;
    m_nFd = open(strPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_nFd < 0) {
        LogFailure("TzkFile_Win32::NewFile()! Create file failed, error code:");
        return false;
    }
    m_bWrite = true;
    m_bOverlapped = false;
    m_nSize = 0;
    return true;
}

bool TzkFileBase::OpenDuplicate(const TzkFileBase& other) {
    CloseHandle();
    m_nPosition = 0;
    if (other.m_nFd < 0) {
        return false;
    }
    // The duplicate shares the open file but not the kernel file offset in any way that matters:
    // every transfer uses pread or pwrite with an explicit offset, and each object keeps its own
    // m_nPosition.
    m_nFd = fcntl(other.m_nFd, F_DUPFD_CLOEXEC, 0);
    if (m_nFd < 0) {
        return false;
    }
    m_bWrite = other.m_bWrite;
    m_bOverlapped = other.m_bOverlapped;
    m_nSize = other.m_nSize;
    return true;
}

void TzkFileBase::CloseHandle() {
    CloseDescriptor();
}

void TzkFileBase::CloseDescriptor() {
    if (m_nFd >= 0) {
        close(m_nFd);
        m_nFd = -1;
    }
    // Clearing the flag means AllocationSpace on a file opened again starts over, extending the
    // file first.
    m_bAllocating = false;
}

void TzkFileBase::Close(bool bFlush) {
    if (bFlush) {
        Flush();
    }
    CloseHandle();
}

bool TzkFileBase::Flush() {
    return m_nFd >= 0 && fdatasync(m_nFd) == 0;
}

int64_t TzkFileBase::ReadAt(void* pBuffer, int64_t nOffset, uint32_t nLength) {
    if (m_nFd < 0 || nOffset < 0) {
        return -1;
    }
    const int64_t nSize = GetSize();
    // The request is cut at the file size. With size 100, offset 90 and length 50, 10 bytes are
    // read; with offset 120, nothing is read and 0 is returned.
    const int64_t nWant = nOffset >= nSize ? 0 : std::min<int64_t>(nLength, nSize - nOffset);
    int64_t nDone = 0;
    while (nDone < nWant) {
        const ssize_t n = pread(m_nFd, static_cast<char*>(pBuffer) + nDone, size_t(nWant - nDone),
                                nOffset + nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        // A zero read means the file shrank after the size check, so the partial count is
        // returned.
        if (n == 0) {
            break;
        }
        nDone += n;
    }
    // The position moves past only the bytes actually read, so repeated Read calls continue where
    // the last one stopped.
    m_nPosition = nOffset + nDone;
    return nDone;
}

int64_t TzkFileBase::WriteAt(const void* pBuffer, int64_t nOffset, uint32_t nLength) {
    if (m_nFd < 0 || nOffset < 0) {
        return -1;
    }
    int64_t nDone = 0;
    // pwrite may move fewer bytes than asked, so the loop continues from where it stopped until
    // everything is written.
    while (nDone < int64_t(nLength)) {
        const ssize_t n = pwrite(m_nFd, static_cast<const char*>(pBuffer) + nDone,
                                 size_t(nLength - nDone), nOffset + nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A full disk: report what got through, or -1 when nothing did.
            if (nDone == 0) {
                return -1;
            }
            break;
        }
        nDone += n;
    }
    // Writing past the end extends the file, but m_nSize only catches up at the next GetSize.
    m_nPosition = nOffset + nDone;
    return nDone;
}

bool TzkFileBase::Read(void* pBuffer, uint32_t nLength, uint32_t* pRead) {
    // A short read, including 0 bytes at the end of the file, still returns true; the caller tells
    // these apart through *pRead.
    const int64_t n = ReadAt(pBuffer, m_nPosition, nLength);
    if (pRead != nullptr) {
        *pRead = n < 0 ? 0 : uint32_t(n);
    }
    return n >= 0;
}

bool TzkFileBase::Write(const void* pBuffer, uint32_t nLength, uint32_t* pWritten) {
    const int64_t n = WriteAt(pBuffer, m_nPosition, nLength);
    if (pWritten != nullptr) {
        *pWritten = n < 0 ? 0 : uint32_t(n);
    }
    return n == int64_t(nLength);
}

bool TzkFileBase::Printf(const char* szFormat, ...) {
    va_list args;
    va_start(args, szFormat);
    va_list copy;
    va_copy(copy, args);
    // A first pass with no buffer measures the text. It works on a copy because formatting
    // consumes a va_list, and the original is still needed for the real pass.
    const int nLength = vsnprintf(nullptr, 0, szFormat, copy);
    va_end(copy);
    if (nLength < 0) {
        va_end(args);
        return false;
    }
    std::vector<char> text(size_t(nLength) + 1);
    vsnprintf(text.data(), text.size(), szFormat, args);
    va_end(args);
    // The size includes the terminator, so Printf("ab") writes 3 bytes.
    return Write(text.data(), uint32_t(text.size()), nullptr);
}

bool TzkFileBase::SeekBegin(int64_t nOffset) {
    if (m_nFd < 0 || nOffset < 0) {
        return false;
    }
    // No system call is made here, and offsets beyond the end are allowed; the next ReadAt there
    // returns 0 and the next WriteAt extends the file.
    m_nPosition = nOffset;
    return true;
}

bool TzkFileBase::SeekCurrent(int64_t nDelta) {
    return SeekBegin(m_nPosition + nDelta);
}

bool TzkFileBase::SeekEnd(int64_t nDelta) {
    return SeekBegin(GetSize() + nDelta);
}

bool TzkFileBase::SetEndOfFile() {
    // The file is cut or zero-extended at the cached position, and the cached size follows.
    if (m_nFd < 0 || ftruncate(m_nFd, m_nPosition) != 0) {
        return false;
    }
    m_nSize = m_nPosition;
    return true;
}

bool TzkFileBase::AllocationSpace(const std::atomic<bool>* pStop, int64_t nTotalSize,
                                  int64_t* pOffset, int64_t nChunkLength, uint32_t nPauseMs) {
    if (m_nFd < 0 || pOffset == nullptr || *pOffset < 0) {
        return false;
    }
    if (!m_bAllocating) {
        // The file takes its final size at once; the steps below reserve its blocks.
        if (GetSize() < nTotalSize && ftruncate(m_nFd, nTotalSize) != 0) {
            const int nError = errno;
            WriteLog("create file mapping failed.");
            CloseHandle();
            errno = nError;
            return false;
        }
        m_bAllocating = true;
    }
    int64_t nOffset = *pOffset;
    int64_t nCovered = 0;
    while ((pStop == nullptr || !pStop->load()) && nOffset < nTotalSize) {
        const int64_t nStep = std::min(kAllocationGranularity, nTotalSize - nOffset);
        // Reserves blocks only; bytes already in the file stay as they are.
        const int nError = posix_fallocate(m_nFd, nOffset, nStep);
        if (nError != 0) {
            errno = nError;
            *pOffset = nOffset;
            return false;
        }
        nOffset += nStep;
        nCovered += nStep;
        // With a total of 200000, offset 0 and a chunk of 131072, two 65536 steps cover the chunk
        // and 131072 is returned. The next call steps 65536 and then 3392, reaching 200000. The
        // pause falls only between steps, never after the last one.
        if (nCovered >= nChunkLength || nOffset >= nTotalSize) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(nPauseMs));
    }
    *pOffset = nOffset;
    // Reaching the total ends the allocation, so a later call extends nothing and returns at once.
    if (nOffset >= nTotalSize) {
        m_bAllocating = false;
    }
    return true;
}

} // namespace TZK::CORE
