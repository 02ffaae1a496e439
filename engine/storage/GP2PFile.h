#pragma once

#include "config/TzkFileId.h"
#include "core/TzkDigest.h"
#include "core/TzkFile.h"
#include "core/TzkMutex.h"
#include "storage/GP2PPieceCache.h"
#include "storage/GP2PReadBackDigest.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace TZK::P2P {

// Results of both NewFile forms.
enum GP2PNewFileResult : int32_t {
    P2PFILE_OK = 0,
    P2PFILE_NOT_EXIST = 2,     // the expected file does not exist
    P2PFILE_CREATE_FAILED = 3, // the pre-allocation file could not be created in 3 attempts
    P2PFILE_REMOVE_FAILED = 5, // an old file could not be removed
    P2PFILE_NO_SPACE = 6,      // not enough free space on the disk
    P2PFILE_INFO_MISSING = 8,  // the side file is missing
    P2PFILE_INFO_BAD = 9,      // the side file could not be read or does not match
    P2PFILE_INCORRECT = 11,    // the finished file failed IsCorrectFile
    P2PFILE_CACHE_FAILED = 12, // the piece cache could not be set up
    P2PFILE_INVALID = 13,      // invalid arguments or mode
    P2PFILE_NO_MEMORY = 14,
};

// Modes of the first NewFile form.
enum GP2PNewFileMode : int32_t {
    P2PFILE_MODE_NEW = 0,       // new download: P.zk.unfinish is created and pre-allocated
    P2PFILE_MODE_CONTINUE = 1,  // pre-allocation of P.zk.unfinish was interrupted
    P2PFILE_MODE_LOST_INFO = 2, // P.zk exists without its side file (path: the P.zk path)
    P2PFILE_MODE_FINISHED = 3,  // P exists
};

enum GP2PCreateStatus : int32_t {
    P2PFILE_CREATE_NONE = 0,
    P2PFILE_CREATE_ALLOCATING = 1,
    P2PFILE_CREATE_DONE = 2, // the data file is P.zk (or P) at its full size
    P2PFILE_CREATE_ERROR = 3,
};

enum GP2PFileStatus : int32_t {
    P2PFILE_STATUS_DOWNLOADING = 0,
    P2PFILE_STATUS_ALL_STORED = 1,
    P2PFILE_STATUS_CHECKING = 2,
    P2PFILE_STATUS_VERIFIED = 3, // MD5 matched and the file has its final name
    P2PFILE_STATUS_CHECK_FAILED = 4,
};

// Where verified bytes came from.
enum GP2PChannel : int32_t {
    P2PFILE_CHANNEL_PEER = 0,
    P2PFILE_CHANNEL_HTTP = 1,
};

enum class GP2PStoreResult {
    Stored,         // verified and in the write cache (or on disk)
    AlreadyPresent, // nothing written
    OutOfRange,     // index or length does not fit the file; nothing written
    BadHash,        // SHA-1 differs from the piece's digest; nothing written
    WriteFailed,    // verified, but it could not be stored
};

// One file of the download on disk, from its creation to its final name. For a final path P:
// P.zk.unfinish while it is pre-allocated, P.zk while pieces arrive, P once verified; the resume
// record P.zk.info sits next to it until then. Verified pieces go through a bounded write cache
// and are written whole at index x piece size; the side file is rewritten once per flush.
//
// Thread use: the run thread opens the file and drives its life, the file-creation thread
// pre-allocates it, network and HTTP threads store and read pieces, the check thread runs the
// final check. The file lock guards handles, cache and piece map; it is never held while hashing
// a piece, while cached pieces are written, or while the side file is flushed to the disk: a
// flush takes the cached pieces out under the lock and writes them after it, through a handle
// of its own, so that other threads store and serve pieces meanwhile.
class GP2PFile {
public:
    static constexpr uint64_t kAllocationStep = 2097152; // one AllocationSpace call
    // The side file records the pre-allocated length after the first step, then after this
    // much more, and at the end.
    static constexpr uint64_t kAllocationRecordStep = 64 * kAllocationStep;
    static constexpr int kCreateAttempts = 3;

    GP2PFile() = default;
    // Stops a running pre-allocation and writes what is cached.
    ~GP2PFile();
    GP2PFile(const GP2PFile&) = delete;
    GP2PFile& operator=(const GP2PFile&) = delete;

    // Opens the file for final path P (mode 2: the P.zk path) in one of the four modes; see
    // GP2PNewFileResult. A file with N = 0 (zero bytes) is valid. An object opens once.
    int32_t NewFile(const std::string& strPath, const CPEER::TzkFileId& fileId, int64_t nFileSize,
                    uint32_t nPieceCount, uint32_t nPieceSize,
                    const std::vector<CORE::TzkDigest>& pieceHashes, int32_t nMode);
    // Opens an existing P.zk with its side file, which supplies the file id, sizes and map.
    int32_t NewFile(const std::vector<CORE::TzkDigest>& pieceHashes, const std::string& strZkPath,
                    uint32_t nPieceCount);

    // One pre-allocation call of the file-creation thread: the next 2 MB of P.zk.unfinish, in
    // views of the system's allocation step 2 ms apart, stopping early when *pStop (may be null)
    // or the cancel flag is set. Renames the file to P.zk once it is complete. 1 on success, 0
    // on failure (create status 3).
    int32_t AllocationSpace(const std::atomic<bool>* pStop);
    // Stops pre-allocation for good (the file is being deleted).
    void Cancel() { m_bCancel.store(true); }
    bool IsCancelled() const { return m_bCancel.load(); }

    // Capacity of the write cache (PieceCacheMaxSize); takes effect in NewFile. At least 1.
    void SetCacheCapacity(uint32_t nCapacity);
    // The name the finished file receives instead of P (a plain name in P's folder).
    void SetTargetName(const std::string& strName);
    void SetMd5Check(bool bCheck) { m_bMd5Check.store(bCheck); }

    bool IsInitialized() const { return m_bInitialized.load(); }
    bool IsCompleteFile() const;
    int32_t GetCreateStatus() const { return m_nCreateStatus.load(); }
    int32_t GetFileStatus() const { return m_nFileStatus.load(); }
    uint64_t GetAllocatedLength() const { return m_nAllocatedLength.load(); }
    uint64_t GetAllocatedPieceCount() const;
    const CPEER::TzkFileId& GetFileId() const { return m_FileId; }
    std::string GetFilePath() const;
    int64_t GetFileSize() const { return m_nFileSize; }
    uint32_t GetPieceSize() const { return m_nPieceSize; }
    uint32_t GetPieceCount() const { return m_nPieceCount; }
    // Bytes of piece nIndex (the last one may be shorter); 0 when out of range.
    uint32_t GetPieceLength(uint32_t nIndex) const;
    // Lower-case MD5 text computed by the last CheckFileMD5 (empty before).
    std::string GetComputedMD5() const;

    bool IsPieceExist(uint32_t nIndex) const;
    uint32_t GetVerifiedCount() const;
    double GetProgress() const;
    // A copy of the N map bytes ('1' stored and verified, 0 missing).
    std::vector<uint8_t> GetPieceMap() const;
    // The digest of piece nIndex; all zero when out of range or not initialised.
    CORE::TzkDigest GetPieceHash(uint32_t nIndex) const;
    bool IsSamePieceHash(uint32_t nIndex, const CORE::TzkDigest& digest) const;
    // True when nLength is the piece's length and the SHA-1 of the bytes is its digest.
    bool VerifyPiece(uint32_t nIndex, const void* pData, uint32_t nLength) const;

    // Serves a piece: nLength must be the piece size; *pRead receives the piece's bytes (fewer
    // for the last piece). From the write cache when it is still there.
    bool ReadPiece(uint32_t nIndex, void* pBuffer, uint32_t nLength, uint32_t* pRead);
    // Caches an already verified piece of exactly its length and flushes when the cache is
    // full or the file complete. A piece already present is accepted without a write.
    bool WritePiece(uint32_t nIndex, const void* pData, uint32_t nLength);
    // The same, taking the bytes instead of copying them; data is left empty or holding other
    // bytes.
    bool WritePiece(uint32_t nIndex, std::vector<uint8_t>& data);
    // What the piece handlers call for data from the network: range check, presence check,
    // SHA-1 verification (without the file lock) and WritePiece.
    GP2PStoreResult StorePiece(uint32_t nIndex, const void* pData, uint32_t nLength);
    // The same, taking the bytes when they are stored.
    GP2PStoreResult StorePiece(uint32_t nIndex, std::vector<uint8_t>& data);
    // Writes every cached piece and the side file.
    bool WriteCacheData();
    // Called on a flushing thread once it has taken the cached pieces out, before it writes
    // them, without the file lock (null: nothing). Lets a test hold a flush at that point.
    void SetFlushHook(std::function<void()> pfnHook);
    // Pieces that were verified and cached but could not be written: they are missing again in
    // the file's map, and the caller tells the download record. nError receives the errno of the
    // first failed write (0 when none failed since the last call).
    std::vector<uint32_t> TakeLostPieces(int& nError);

    // Verified bytes of one piece by source, and bytes served to peers; saved with the side file.
    void AddDownloadBytes(uint64_t nBytes, int32_t nChannel);
    void AddUploadBytes(uint64_t nBytes);
    uint64_t GetPeerBytes() const;
    uint64_t GetHttpBytes() const;
    uint32_t GetPeerPieces() const;
    uint32_t GetHttpPieces() const;
    uint64_t GetUploadBytes() const;

    // Re-hashes every piece of the data file, clears the map bytes of those that fail and adds
    // their lengths to *pBadBytes (may be null); rewrites the side file. *pStop (may be null) is
    // looked at before every piece: a stopped repair leaves the pieces not yet hashed as they
    // were and returns false.
    bool PatchFile(uint64_t* pBadBytes, const std::atomic<bool>* pStop = nullptr);
    // Forgets every piece (the file is downloaded again from scratch); rewrites the side file.
    bool ClearPieceMap();
    // The finished file P has the expected size and its first and last pieces match.
    bool IsCorrectFile(int64_t nExpectedSize);
    // Final check: MD5 of the data file against the file id (skipped when disabled); on success
    // the file takes its final name and the side file is removed. *pStop (may be null) is looked
    // at before every stretch read: a stopped check returns false and leaves the file as it was
    // before the check, complete and waiting for it.
    bool CheckFileMD5(const std::atomic<bool>* pStop = nullptr);
    // Gives a P.zk data file its final name and removes the side file; nothing for other paths.
    bool RemoveExtension();

    // The read-back digest that the final check finishes (see GP2PReadBackDigest).
    // BeginDigestStep reads the next stretch, at most nMaxBytes, of the leading pieces that are
    // on disk and not in the digest yet. False when there is none, when the digest is busy and
    // bWait is false, or when the read failed (step.HasFailed()). After a true result the caller
    // hashes the stretch into step.GetStream() and ends the step.
    bool BeginDigestStep(GP2PDigestStep& step, uint32_t nMaxBytes, bool bWait);
    // Counts the stretch in, unless a piece went missing meanwhile; releases the digest.
    void EndDigestStep(GP2PDigestStep& step);
    // Whether reading ahead is worth it: the final check is on and the file is not finished.
    bool WantsReadBackDigest() const;
    // What the digest could take now, looking at most nMaxBytes ahead; nothing when the digest
    // is busy and bWait is false, or before NewFile.
    std::optional<GP2PReadBackBacklog> GetReadBackBacklog(uint64_t nMaxBytes, bool bWait);
    // Opens the data file (P.zk, else P.zk.unfinish) when no handle is open.
    bool OpenExecuteFile();

private:
    // A side-file image taken under the file lock, written after it is released.
    struct InfoSnapshot {
        uint64_t m_nGeneration = 0;
        std::string m_strPath; // empty: nothing to save (the file is finished)
        std::vector<uint8_t> m_Bytes;
    };

    std::string InfoPath() const { return m_FilePath + ".info"; }
    std::string UnfinishPath() const { return m_FilePath + ".unfinish"; }
    uint32_t PieceLengthOf(uint32_t nIndex) const;
    void SetGeometry(int64_t nFileSize, uint32_t nPieceSize, uint32_t nPieceCount);
    bool AllocateMap();
    bool AllPresentLocked() const { return m_nVerifiedCount == m_nPieceCount; }
    void MarkPieceLocked(uint32_t nIndex, bool bPresent);
    void MarkAllPresentLocked();

    bool CreateUnfinishFile(const std::string& strUnfinish);
    void TruncateToFileSize(const std::string& strPath);
    // A new file no larger than one pre-allocation step is made whole in NewFile: a round through
    // the file-creation thread cost a side-file write and a wait for each of many small files.
    void AllocateAtOnce(const std::string& strUnfinish);
    void SetCreateFileStatus();
    bool OpenExecuteFileLocked();
    using FileLock = std::unique_lock<CORE::TzkMutex>;
    // Writes the cached pieces, releasing the held lock while it writes; the image of the side
    // file to save afterwards goes to *pSnapshot. False when a piece could not be written.
    bool FlushCache(FileLock& lock, InfoSnapshot* pSnapshot);
    // A verified piece not on disk yet: in the cache or in a flush under way.
    const GP2PPieceCache::Entry* FindUnwrittenLocked(uint32_t nIndex) const;

    bool ReadDownFileInfo(bool bCheckGeometry);
    InfoSnapshot SnapshotLocked();
    bool PersistInfo(InfoSnapshot snapshot);
    bool WriteDownFileInfo();
    bool UpdateCreateFileOffset(InfoSnapshot snapshot);
    bool UpdateDownPieceInfo(InfoSnapshot snapshot);
    void RetireInfo(const std::string& strInfoPath);

    bool HashMatches(uint32_t nIndex, const CORE::TzkDigest& digest) const;
    bool HashStoredPiece(CORE::TzkFileBase& file, std::vector<uint8_t>& buffer, uint32_t nIndex);
    bool ResetPiece(CORE::TzkFileBase& file, std::vector<uint8_t>& buffer, uint32_t nIndex);
    bool FinishedFileAgreesWithInfo();
    // WritePiece with the way the bytes enter the cache: cache(m_Cache) adds them.
    template <typename CacheFn> bool CachePiece(uint32_t nIndex, uint32_t nLength, CacheFn cache);
    // The outcome of StorePiece when it does not come to writing.
    std::optional<GP2PStoreResult> RefuseToStore(uint32_t nIndex, const void* pData,
                                                 uint32_t nLength) const;
    // The digest's lock, taken, or only tried unless bWait; not owned when the try failed.
    std::unique_lock<std::mutex> LockDigest(bool bWait);
    uint64_t OnDiskPrefixEndLocked(uint64_t nFrom, uint64_t nMaxBytes) const;
    bool ReadStretch(const std::string& strPath, GP2PDigestStep& step, uint64_t nOffset);
    // Reads what the digest lacks and finishes it; empty when the file's pieces are not all on
    // disk or cannot be read, or when *pStop was set.
    std::string FinishReadBackDigest(const std::atomic<bool>* pStop);
    bool VerifyEveryPiece(const std::string& strPath);

    std::string m_strTargetName;
    std::string m_FilePath; // P.zk while downloading, P once finished
    std::string m_strMd5;
    CPEER::TzkFileId m_FileId;
    std::vector<CORE::TzkDigest> m_PieceHashes; // fixed once NewFile succeeded
    std::vector<uint8_t> m_PieceMap;
    CORE::TzkFileBase m_PreAllocHandle;
    CORE::TzkFileBase m_DataHandle;
    GP2PPieceCache m_Cache;
    std::atomic<uint64_t> m_nAllocatedLength{0};
    uint64_t m_nAllocationRecorded = 0; // by the creation thread only
    uint64_t m_nInfoSize = 0;
    int64_t m_nFileSize = 0;
    uint64_t m_nPeerBytes = 0;
    uint64_t m_nHttpBytes = 0;
    uint64_t m_nUploadBytes = 0;
    uint64_t m_nInfoGeneration = 0; // images taken, under the file lock
    std::atomic<int32_t> m_nCreateStatus{P2PFILE_CREATE_NONE};
    std::atomic<int32_t> m_nFileStatus{P2PFILE_STATUS_DOWNLOADING};
    uint32_t m_nPieceSize = 0;
    uint32_t m_nPieceCount = 0;
    uint32_t m_nVerifiedCount = 0;
    uint32_t m_nCacheCapacity = 1;
    uint32_t m_nPeerPieces = 0;
    uint32_t m_nHttpPieces = 0;
    std::atomic<bool> m_bCancel{false};
    std::atomic<bool> m_bInitialized{false};
    std::atomic<bool> m_bMd5Check{true};
    bool m_bCompleteFile = false;
    bool m_bInfoDirty = false; // counters changed since the last image

    // Moves on whenever a stored piece goes missing again; under the file lock.
    uint64_t m_nDataGeneration = 0;
    std::vector<uint32_t> m_LostPieces; // under the file lock
    int m_nLostError = 0;
    // Batches of pieces being written by flushes under way, under the file lock.
    std::vector<const std::vector<GP2PPieceCache::Entry>*> m_Flushing;
    std::condition_variable_any m_FlushDone; // with m_Lock: a flush ended
    std::function<void()> m_pfnFlushHook;    // under the file lock
    GP2PReadBackDigest m_Digest; // its own lock comes before the file lock

    mutable CORE::TzkMutex m_Lock;
    // Side-file writes, newest image last; under m_InfoLock.
    std::mutex m_InfoLock;
    std::condition_variable m_InfoIdle; // signalled when no thread writes any more
    InfoSnapshot m_PendingInfo;         // the image the writing thread takes next
    uint64_t m_nInfoQueued = 0;         // newest image handed to a writer
    bool m_bInfoWriting = false;
    bool m_bInfoRetired = false; // the side file was removed for good
};

} // namespace TZK::P2P
