#pragma once

#include "core/TzkObjectCount.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace TZK::CORE {

// Share modes of OpenFile/OpenShared. Linux has no mandatory sharing; the mode only decides
// whether a write open really gets write access (not with read-only sharing).
enum TzkFileShare : uint32_t {
    TZK_FILE_SHARE_READ = 1,
    TZK_FILE_SHARE_WRITE = 2,
    TZK_FILE_SHARE_READ_WRITE = 3,
};

class TzkFileI {
public:
    virtual ~TzkFileI() = default;

    virtual bool IsOpen() const = 0;
    virtual bool IsOverlapped() const = 0;
    virtual bool IsAtEnd() = 0;
    virtual int64_t GetSize() = 0;
    virtual int64_t GetPosition() = 0;
    virtual bool Open(const std::string& strPath) = 0;
    virtual bool Read(void* pBuffer, uint32_t nLength, uint32_t* pRead) = 0;
    virtual bool Write(const void* pBuffer, uint32_t nLength, uint32_t* pWritten) = 0;
    virtual bool Printf(const char* szFormat, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual bool SeekBegin(int64_t nOffset) = 0;
    virtual bool SeekCurrent(int64_t nDelta) = 0;
    virtual bool SeekEnd(int64_t nDelta) = 0;
    virtual void Close(bool bFlush) = 0;
    virtual bool Flush() = 0;
    virtual int64_t GetCachedPosition() const = 0;
    virtual bool SetEndOfFile() = 0;
    virtual bool OpenFile(const std::string& strPath, bool bWrite, bool bOverlapped,
                          uint32_t nShareMode) = 0;
    virtual bool NewFile(const std::string& strPath) = 0;
    virtual bool AllocationSpace(const std::atomic<bool>* pStop, int64_t nTotalSize,
                                 int64_t* pOffset, int64_t nChunkLength, uint32_t nPauseMs) = 0;
    virtual int64_t ReadAt(void* pBuffer, int64_t nOffset, uint32_t nLength) = 0;
    virtual int64_t WriteAt(const void* pBuffer, int64_t nOffset, uint32_t nLength) = 0;
    virtual void CloseHandle() = 0;
    virtual bool OpenShared(const std::string& strPath, uint32_t nShareMode) = 0;
};

// A file of piece data on a file descriptor (UTF-8 path), read and written with pread/pwrite.
// No lock: its owner serialises access.
class TzkFileBase : public TzkFileI, public TZK::TzkObjectCountT<TzkFileBase> {
public:
    // The step of AllocationSpace: one allocation per step, then the pause.
    static constexpr int64_t kAllocationGranularity = 65536;

    TzkFileBase() = default;
    ~TzkFileBase() override;
    TzkFileBase(const TzkFileBase&) = delete;
    TzkFileBase& operator=(const TzkFileBase&) = delete;

    bool IsOpen() const override { return m_nFd >= 0; }
    bool IsOverlapped() const override { return m_bOverlapped; }
    // Whether the last open gave write access.
    bool IsWritable() const { return m_bWrite; }
    bool IsAtEnd() override;
    int64_t GetSize() override;
    int64_t GetPosition() override;
    // OpenShared with read and write sharing.
    bool Open(const std::string& strPath) override;
    // ReadAt at the current position; true unless the read failed.
    bool Read(void* pBuffer, uint32_t nLength, uint32_t* pRead) override;
    // WriteAt at the current position; true when the whole length was written.
    bool Write(const void* pBuffer, uint32_t nLength, uint32_t* pWritten) override;
    // Writes the formatted text including its terminating zero byte.
    bool Printf(const char* szFormat, ...) override __attribute__((format(printf, 2, 3)));
    bool SeekBegin(int64_t nOffset) override;
    bool SeekCurrent(int64_t nDelta) override;
    bool SeekEnd(int64_t nDelta) override;
    void Close(bool bFlush) override;
    bool Flush() override;
    int64_t GetCachedPosition() const override { return m_nPosition; }
    // Cuts or extends the file to the current position.
    bool SetEndOfFile() override;
    // Opens an existing file; read-write when bWrite and the share mode allows writing, else
    // read-only. Failure: "TzkFile_Win32::OpenFile()! OpenFile file failed, error code:%d" on
    // standard output.
    bool OpenFile(const std::string& strPath, bool bWrite, bool bOverlapped,
                  uint32_t nShareMode) override;
    // Creates or truncates the file, read-write.
    bool NewFile(const std::string& strPath) override;
    // Pre-allocates the file towards nTotalSize from *pOffset, one kAllocationGranularity step
    // at a time with nPauseMs between steps, until nChunkLength bytes are covered, the end is
    // reached or *pStop (may be null) is set. Existing bytes are never overwritten. *pOffset
    // receives the new offset. The first call extends the file to nTotalSize. On failure errno
    // holds the system's reason (ENOSPC for a full disk).
    bool AllocationSpace(const std::atomic<bool>* pStop, int64_t nTotalSize, int64_t* pOffset,
                         int64_t nChunkLength, uint32_t nPauseMs) override;
    // Bytes read (cut at the file size), or -1.
    int64_t ReadAt(void* pBuffer, int64_t nOffset, uint32_t nLength) override;
    // Bytes written, or -1.
    int64_t WriteAt(const void* pBuffer, int64_t nOffset, uint32_t nLength) override;
    void CloseHandle() override;
    // OpenFile with the write flag set and the overlapped flag clear.
    bool OpenShared(const std::string& strPath, uint32_t nShareMode) override;
    // A handle of its own on the file another handle has open (same access): it stays usable
    // when the other is closed, and the two may be used by two threads at once.
    bool OpenDuplicate(const TzkFileBase& other);

    // True between the first AllocationSpace call and the one that reaches the total size.
    bool IsAllocating() const { return m_bAllocating; }

private:
    void CloseDescriptor();

    int m_nFd = -1;
    bool m_bAllocating = false;
    bool m_bWrite = false;
    bool m_bOverlapped = false;
    int64_t m_nPosition = 0;
    int64_t m_nSize = 0;
};

} // namespace TZK::CORE
