/*
 * Manages one file being downloaded: its size and piece geometry, a piece map of '1' (present) and
 * 0 (absent) bytes, the expected piece hashes, a write cache and transfer counters, all guarded by
 * m_Lock. NewFile validates the geometry, picks the paths for its mode and sets m_bInitialized
 * only on full success. A second NewFile overload opens an existing .zk from its side record.
 * While the create status is allocating, a creation thread calls AllocationSpace step by step.
 * SetCreateFileStatus then marks creation done once the allocated length reaches the file size,
 * moves the pre-allocated file onto the data path and opens the data handle.
 */
#include "storage/GP2PFile.h"

#include "core/TzkDisk.h"
#include "core/TzkLog.h"
#include "core/TzkSHA1.h"
#include "storage/GP2PFileInfo.h"
#include "storage/GP2PFileLogNames.h"
#include "storage/GP2PPathUtil.h"
#include "storage/GP2PSideFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>

namespace TZK::P2P {

namespace fs = std::filesystem;
using CORE::TzkMutexLock;
using CORE::WriteLog;

namespace {

constexpr const char* kAllocationSpaceName = "TZK::P2P::GP2PFile::AllocationSpace";
constexpr const char* kSetCreateFileStatusName = "TZK::P2P::GP2PFile::SetCreateFileStatus";
constexpr const char* kOpenExecuteFileName = "TZK::P2P::GP2PFile::OpenExecuteFile";

// N = ceil(file size / piece size); a zero-byte file has no pieces.
bool PiecesCoverFile(int64_t nFileSize, uint32_t nPieceCount, uint32_t nPieceSize) {
    if (nPieceCount == 0) {
        return nFileSize == 0;
    }
    // Callers reject a negative size before this runs, so the cast cannot wrap; nPieceCount - 1 is
    // safe because a count of 0 returned above.
    const auto nSize = uint64_t(nFileSize);
    return nSize > uint64_t(nPieceCount - 1) * nPieceSize &&
           nSize <= uint64_t(nPieceCount) * nPieceSize;
}

} // namespace

GP2PFile::~GP2PFile() {
    // Cancellation is set first so that a running AllocationSpace skips its next step. Only an
    // initialized file has cache data to flush.
    m_bCancel.store(true);
    if (m_bInitialized.load()) {
        WriteCacheData();
    }
}

// ---- geometry and map -------------------------------------------------------------------------

void GP2PFile::SetGeometry(int64_t nFileSize, uint32_t nPieceSize, uint32_t nPieceCount) {
    m_nFileSize = nFileSize;
    m_nPieceSize = nPieceSize;
    m_nPieceCount = nPieceCount;
    m_nInfoSize = GP2PFileInfo::RecordSize(nPieceCount);
}

bool GP2PFile::AllocateMap() {
    try {
        // Every piece starts absent (0), and the verified count is reset to match.
        m_PieceMap.assign(m_nPieceCount, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_nVerifiedCount = 0;
    return true;
}

uint32_t GP2PFile::PieceLengthOf(uint32_t nIndex) const {
    if (nIndex >= m_nPieceCount) {
        return 0;
    }
    // Every piece but the last has the full size. Example: size 10, piece size 4, 3 pieces gives
    // lengths 4, 4 and 10 - 8 = 2. PiecesCoverFile keeps the last length between 1 and the piece
    // size; an index out of range gives 0.
    if (nIndex + 1 < m_nPieceCount) {
        return m_nPieceSize;
    }
    return uint32_t(uint64_t(m_nFileSize) - uint64_t(nIndex) * m_nPieceSize);
}

uint32_t GP2PFile::GetPieceLength(uint32_t nIndex) const {
    return PieceLengthOf(nIndex);
}

// nIndex is not range-checked here. An unchanged byte returns early so the verified count stays
// exact, and only a loss advances m_nDataGeneration.
void GP2PFile::MarkPieceLocked(uint32_t nIndex, bool bPresent) {
    const uint8_t nValue = bPresent ? '1' : 0;
    if (m_PieceMap[nIndex] == nValue) {
        return;
    }
    m_PieceMap[nIndex] = nValue;
    if (bPresent) {
        ++m_nVerifiedCount;
    } else {
        --m_nVerifiedCount;
        ++m_nDataGeneration;
    }
}

void GP2PFile::MarkAllPresentLocked() {
    // Unlike MarkPieceLocked, this leaves m_nDataGeneration unchanged.
    std::fill(m_PieceMap.begin(), m_PieceMap.end(), uint8_t('1'));
    m_nVerifiedCount = m_nPieceCount;
}

// ---- opening ----------------------------------------------------------------------------------

int32_t GP2PFile::NewFile(const std::string& strPath, const CPEER::TzkFileId& fileId,
                          int64_t nFileSize, uint32_t nPieceCount, uint32_t nPieceSize,
                          const std::vector<CORE::TzkDigest>& pieceHashes, int32_t nMode) {
    TzkMutexLock lock(m_Lock);
    // The || order matters: a negative size is rejected before PiecesCoverFile casts it to
    // unsigned, and an initialized file cannot be opened a second time.
    if (m_bInitialized.load() || strPath.empty() || nFileSize < 0 || nPieceSize == 0 ||
        nPieceCount > GP2PFileInfo::kMaxPieceCount || pieceHashes.size() != nPieceCount ||
        !PiecesCoverFile(nFileSize, nPieceCount, nPieceSize)) {
        return P2PFILE_INVALID;
    }
    // This first switch only checks the preconditions of each mode; apart from creating the folder
    // in new mode, it changes no state.
    switch (nMode) {
    case P2PFILE_MODE_NEW: {
        const std::string strFolder = fs::path(strPath).parent_path().string();
        if (!strFolder.empty()) {
            CORE::CreateDirectoryBoost(strFolder);
        }
        const CORE::TzkDiskSpaceInfo space =
            CORE::GetDiskFreeSpaceW(strFolder.empty() ? std::string(".") : strFolder);
        // Free space is compared with the whole file size before any old file is removed.
        if (space.nFreeBytes < uint64_t(nFileSize)) {
            return P2PFILE_NO_SPACE;
        }
        break;
    }
    case P2PFILE_MODE_CONTINUE:
        break;
    case P2PFILE_MODE_LOST_INFO:
        // Lost-info mode expects the path to be the .zk data file itself, then shares the finished
        // mode's check that the file exists.
        if (!EndsWith(strPath, ".zk")) {
            return P2PFILE_INVALID;
        }
        [[fallthrough]];
    case P2PFILE_MODE_FINISHED:
        if (!PathExists(strPath)) {
            return P2PFILE_NOT_EXIST;
        }
        break;
    default:
        return P2PFILE_INVALID;
    }

    // If the map or hash copy fails after this point, the geometry is already set but
    // m_bInitialized stays false, so NewFile can be called again.
    SetGeometry(nFileSize, nPieceSize, nPieceCount);
    m_FileId = fileId;
    if (!AllocateMap()) {
        return P2PFILE_NO_MEMORY;
    }
    try {
        m_PieceHashes = pieceHashes;
    } catch (const std::bad_alloc&) {
        return P2PFILE_NO_MEMORY;
    }

    switch (nMode) {
    case P2PFILE_MODE_NEW: {
        m_FilePath = strPath + ".zk";
        std::error_code error;
        // A leftover data file that cannot be removed aborts the call; the side record and its
        // temporary copy are removed with errors ignored.
        if (PathExists(m_FilePath) && !fs::remove(m_FilePath, error)) {
            WriteLog("%s , remove old file [%s] failed : %s", kGP2PFileNewFileName,
                     m_FilePath.c_str(), error.message().c_str());
            return P2PFILE_REMOVE_FAILED;
        }
        fs::remove(InfoPath(), error);
        fs::remove(GP2PSideFile::TempPath(InfoPath()), error);
        const std::string strUnfinish = UnfinishPath();
        // An existing unfinish file is reused and only shortened if it is too long.
        if (!PathExists(strUnfinish) && !CreateUnfinishFile(strUnfinish)) {
            return P2PFILE_CREATE_FAILED;
        }
        TruncateToFileSize(strUnfinish);
        m_nAllocatedLength.store(0);
        // Small files are reserved at once. Larger ones stay at length 0, so SetCreateFileStatus
        // sets the status to allocating and the creation thread reserves them in steps.
        if (uint64_t(nFileSize) <= kAllocationStep) {
            AllocateAtOnce(strUnfinish);
        }
        SetCreateFileStatus();
        WriteDownFileInfo();
        break;
    }
    case P2PFILE_MODE_CONTINUE:
        m_FilePath = strPath + ".zk";
        if (PathExists(InfoPath())) {
            if (!ReadDownFileInfo(true)) {
                WriteLog("%s , ReadDownFileInfo(%s) is failed.", kGP2PFileNewFileName,
                         InfoPath().c_str());
                return P2PFILE_INFO_BAD;
            }
        } else {
            m_nAllocatedLength.store(std::min<uint64_t>(kAllocationStep, uint64_t(nFileSize)));
            WriteDownFileInfo();
        }
        // When the unfinish file does not exist, file_size fails and nothing is truncated.
        TruncateToFileSize(UnfinishPath());
        SetCreateFileStatus();
        break;
    case P2PFILE_MODE_LOST_INFO:
        // The final MD5 check finds and repairs whatever the lost record would have said.
        m_FilePath = strPath;
        // The whole length counts as reserved, so SetCreateFileStatus goes straight to done; only
        // a missing side record makes every piece count as present.
        m_nAllocatedLength.store(uint64_t(nFileSize));
        if (!PathExists(InfoPath())) {
            MarkAllPresentLocked();
        }
        TruncateToFileSize(m_FilePath);
        WriteDownFileInfo();
        SetCreateFileStatus();
        break;
    case P2PFILE_MODE_FINISHED:
        m_FilePath = strPath;
        // A finished file is accepted when its size is right and either its side record agrees or
        // every piece matches its hash. The create status is set to done directly, without any
        // pre-allocation.
        if (!IsCorrectFile(nFileSize) ||
            (!FinishedFileAgreesWithInfo() && !VerifyEveryPiece(strPath))) {
            WriteLog("%s error=%s", kGP2PFileNewFileName, "IsCorrectFile failed.");
            return P2PFILE_INCORRECT;
        }
        MarkAllPresentLocked();
        m_nAllocatedLength.store(uint64_t(nFileSize));
        m_bCompleteFile = true;
        m_nCreateStatus.store(P2PFILE_CREATE_DONE);
        break;
    default:
        break;
    }

    // The cache is set up last, so a cache failure also leaves the file uninitialized.
    if (!m_Cache.Init(m_nCacheCapacity, m_nPieceSize)) {
        return P2PFILE_CACHE_FAILED;
    }
    m_bInitialized.store(true);
    return P2PFILE_OK;
}

int32_t GP2PFile::NewFile(const std::vector<CORE::TzkDigest>& pieceHashes,
                          const std::string& strZkPath, uint32_t nPieceCount) {
    // Reopens an existing .zk whose side record must exist; a missing record gives
    // P2PFILE_INFO_MISSING rather than being rebuilt.
    TzkMutexLock lock(m_Lock);
    if (m_bInitialized.load() || nPieceCount > GP2PFileInfo::kMaxPieceCount ||
        pieceHashes.size() != nPieceCount || !EndsWith(strZkPath, ".zk")) {
        return P2PFILE_INVALID;
    }
    if (!PathExists(strZkPath)) {
        return P2PFILE_NOT_EXIST;
    }
    m_nPieceCount = nPieceCount;
    m_nInfoSize = GP2PFileInfo::RecordSize(nPieceCount);
    m_FilePath = strZkPath;
    try {
        m_PieceHashes = pieceHashes;
    } catch (const std::bad_alloc&) {
        return P2PFILE_NO_MEMORY;
    }
    if (!PathExists(InfoPath())) {
        return P2PFILE_INFO_MISSING;
    }
    if (!ReadDownFileInfo(false)) {
        WriteLog("%s , ReadDownFileInfo(%s) is failed.", kGP2PFileNewFileName, InfoPath().c_str());
        return P2PFILE_INFO_BAD;
    }
    // P.zk only exists once its pre-allocation has completed.
    m_nAllocatedLength.store(uint64_t(m_nFileSize));
    if (!m_Cache.Init(m_nCacheCapacity, m_nPieceSize)) {
        return P2PFILE_CACHE_FAILED;
    }
    // A file whose pieces are all present is marked verified at once; pre-allocation is never
    // resumed here.
    if (AllPresentLocked()) {
        m_nFileStatus.store(P2PFILE_STATUS_VERIFIED);
    }
    m_nCreateStatus.store(P2PFILE_CREATE_DONE);
    m_bInitialized.store(true);
    return P2PFILE_OK;
}

bool GP2PFile::CreateUnfinishFile(const std::string& strUnfinish) {
    // Tries kCreateAttempts times, logging errno after each failure.
    for (int nAttempt = 0; nAttempt < kCreateAttempts; ++nAttempt) {
        CORE::TzkFileBase file;
        if (file.NewFile(strUnfinish)) {
            return true;
        }
        WriteLog("%s , create [%s] failed : %d", kGP2PFileNewFileName, strUnfinish.c_str(), errno);
    }
    return false;
}

// A leftover data file longer than this file would carry foreign bytes past its end into the
// finished file, which the MD5 check over the file size would not notice.
void GP2PFile::TruncateToFileSize(const std::string& strPath) {
    std::error_code error;
    const auto nSize = fs::file_size(strPath, error);
    // A missing file (error) or one no longer than the file size is left as is: this only
    // shortens, never extends.
    if (error || nSize <= uint64_t(m_nFileSize)) {
        return;
    }
    fs::resize_file(strPath, uint64_t(m_nFileSize), error);
    if (error) {
        WriteLog("%s , truncate [%s] failed : %s", kGP2PFileNewFileName, strPath.c_str(),
                 error.message().c_str());
    }
}

// ---- pre-allocation ---------------------------------------------------------------------------

int32_t GP2PFile::AllocationSpace(const std::atomic<bool>* pStop) {
    // Returns 1 once creation is done or after a step (or a skipped step), and 0 when creation is
    // neither allocating nor done or a step fails. The handle is opened under the lock, and the
    // next step is taken from m_nAllocatedLength under a second hold. The side record is written
    // after the lock is released.
    const auto stopped = [&] { return m_bCancel.load() || (pStop != nullptr && pStop->load()); };
    std::string strUnfinish;
    {
        TzkMutexLock lock(m_Lock);
        if (m_nCreateStatus.load() != P2PFILE_CREATE_ALLOCATING) {
            return m_nCreateStatus.load() == P2PFILE_CREATE_DONE ? 1 : 0;
        }
        strUnfinish = UnfinishPath();
        if (!m_PreAllocHandle.IsOpen()) {
            if (!PathExists(strUnfinish)) {
                WriteLog("%s , unfinishFileName is not exist : %s", kAllocationSpaceName,
                         strUnfinish.c_str());
                m_nCreateStatus.store(P2PFILE_CREATE_ERROR);
                return 0;
            }
            if (!m_PreAllocHandle.OpenFile(strUnfinish, true, false,
                                           CORE::TZK_FILE_SHARE_READ_WRITE)) {
                WriteLog("%s , unfinishFileName is open failed : %s", kAllocationSpaceName,
                         strUnfinish.c_str());
                m_nCreateStatus.store(P2PFILE_CREATE_ERROR);
                return 0;
            }
        }
    }
    // Reserving blocks is cheap without file mappings, so a whole step runs under one lock hold
    // without pauses: the download would otherwise wait for the pre-allocation.
    uint64_t nCovered = 0;
    // When stopped, no step runs, nCovered stays 0 and nothing is recorded, but the status is
    // still re-evaluated and 1 is returned.
    if (!stopped()) {
        TzkMutexLock lock(m_Lock);
        const auto nStart = int64_t(m_nAllocatedLength.load());
        int64_t nOffset = nStart;
        if (nOffset < m_nFileSize &&
            !m_PreAllocHandle.AllocationSpace(pStop, m_nFileSize, &nOffset,
                                              int64_t(kAllocationStep), 0)) {
            // errno is saved right after the failure, before logging can change it.
            const int nError = errno;
            WriteLog("%s , FileName : %s , error code : %d", kAllocationSpaceName,
                     strUnfinish.c_str(), nError);
            m_PreAllocHandle.CloseHandle();
            m_nCreateStatus.store(P2PFILE_CREATE_ERROR);
            return 0;
        }
        m_nAllocatedLength.store(uint64_t(nOffset));
        nCovered = uint64_t(nOffset - nStart);
    }
    SetCreateFileStatus();
    // The record may lag behind: a resumed pre-allocation reserves those blocks again, which
    // leaves their bytes alone. Recording every step flushed a side file to the disk per 2 MB.
    const uint64_t nAllocated = m_nAllocatedLength.load();
    // The offset is recorded after the first step, on reaching the end, and after each further
    // kAllocationRecordStep bytes. The snapshot is taken under the lock but written without it, so
    // the disk write does not hold up the download.
    if (nCovered != 0 && (m_nAllocationRecorded == 0 || nAllocated >= uint64_t(m_nFileSize) ||
                          nAllocated - m_nAllocationRecorded >= kAllocationRecordStep)) {
        m_nAllocationRecorded = nAllocated;
        InfoSnapshot snapshot;
        {
            TzkMutexLock lock(m_Lock);
            snapshot = SnapshotLocked();
        }
        UpdateCreateFileOffset(std::move(snapshot));
    }
    return 1;
}

void GP2PFile::AllocateAtOnce(const std::string& strUnfinish) {
    int64_t nOffset = 0;
    // On success, m_nAllocatedLength reaches the file size and SetCreateFileStatus finishes
    // creation. On failure the length stays 0, so a non-empty file moves to allocating; a
    // zero-byte file is done either way, since 0 < 0 is false.
    if (m_PreAllocHandle.OpenFile(strUnfinish, true, false, CORE::TZK_FILE_SHARE_READ_WRITE) &&
        m_PreAllocHandle.AllocationSpace(nullptr, m_nFileSize, &nOffset, m_nFileSize, 0)) {
        m_nAllocatedLength.store(uint64_t(nOffset));
        return;
    }
    // The file-creation thread tries again, and reports what fails.
    m_PreAllocHandle.CloseHandle();
}

void GP2PFile::SetCreateFileStatus() {
    TzkMutexLock lock(m_Lock);
    if (m_nAllocatedLength.load() < uint64_t(m_nFileSize)) {
        int32_t nExpected = P2PFILE_CREATE_NONE;
        // compare_exchange moves only NONE to ALLOCATING, so an ERROR status set earlier is not
        // hidden while the file is still short.
        m_nCreateStatus.compare_exchange_strong(nExpected, P2PFILE_CREATE_ALLOCATING);
        return;
    }
    m_nCreateStatus.store(P2PFILE_CREATE_DONE);
    m_PreAllocHandle.CloseHandle();
    const std::string strUnfinish = UnfinishPath();
    // Without a pre-allocation file (a P.zk found without its side file) P.zk is the data.
    if (PathExists(strUnfinish)) {
        // The data handle is closed and the old data file removed before the rename, so the
        // unfinish file can take its place; if the rename fails, the status becomes ERROR.
        m_DataHandle.CloseHandle();
        std::error_code error;
        fs::remove(m_FilePath, error);
        if (std::rename(strUnfinish.c_str(), m_FilePath.c_str()) != 0) {
            WriteLog("%s , rename [%s] failed : %d", kSetCreateFileStatusName, strUnfinish.c_str(),
                     errno);
            m_nCreateStatus.store(P2PFILE_CREATE_ERROR);
            return;
        }
    }
    // A failure to open the data handle is only logged here; OpenExecuteFile tries again later.
    if (!m_DataHandle.IsOpen() &&
        !m_DataHandle.OpenFile(m_FilePath, true, false, CORE::TZK_FILE_SHARE_READ_WRITE)) {
        WriteLog("%s , open [%s] failed : %d", kSetCreateFileStatusName, m_FilePath.c_str(), errno);
    }
}

bool GP2PFile::OpenExecuteFile() {
    TzkMutexLock lock(m_Lock);
    return OpenExecuteFileLocked();
}

bool GP2PFile::OpenExecuteFileLocked() {
    if (m_DataHandle.IsOpen()) {
        return true;
    }
    std::string strPath;
    // The data path is preferred over the unfinish file. A complete file is opened read-only with
    // shared read; otherwise it is opened read-write with shared read and write.
    if (PathExists(m_FilePath)) {
        strPath = m_FilePath;
    } else if (PathExists(UnfinishPath())) {
        strPath = UnfinishPath();
    } else {
        return false;
    }
    if (m_bCompleteFile) {
        if (!m_DataHandle.OpenFile(strPath, false, false, CORE::TZK_FILE_SHARE_READ)) {
            WriteLog("%s | 1_Open file is failed : %s", kOpenExecuteFileName, strPath.c_str());
        }
    } else if (!m_DataHandle.OpenFile(strPath, true, false, CORE::TZK_FILE_SHARE_READ_WRITE)) {
        WriteLog("%s | 2_Open file is failed : %s", kOpenExecuteFileName, strPath.c_str());
    }
    return m_DataHandle.IsOpen();
}

// ---- settings and queries ---------------------------------------------------------------------

void GP2PFile::SetCacheCapacity(uint32_t nCapacity) {
    TzkMutexLock lock(m_Lock);
    // Capacity is at least 1. The cache is rebuilt at once only when it holds nothing and pieces
    // are still missing; otherwise the new capacity takes effect at the next Init.
    m_nCacheCapacity = std::max<uint32_t>(1, nCapacity);
    if (m_bInitialized.load() && m_Cache.GetCount() == 0 && !AllPresentLocked()) {
        m_Cache.Init(m_nCacheCapacity, m_nPieceSize);
    }
}

void GP2PFile::SetTargetName(const std::string& strName) {
    TzkMutexLock lock(m_Lock);
    m_strTargetName = strName;
}

bool GP2PFile::IsCompleteFile() const {
    TzkMutexLock lock(m_Lock);
    return m_bCompleteFile;
}

uint64_t GP2PFile::GetAllocatedPieceCount() const {
    // Reads atomics and geometry without the lock; before the geometry is set, the piece size is 0
    // and the answer is 0.
    if (m_nPieceSize == 0) {
        return 0;
    }
    const uint64_t nAllocated = m_nAllocatedLength.load();
    // Example: size 10, piece size 4, 3 pieces: 8 bytes reserved gives 2, and 10 gives 3, because
    // the end counts the short last piece too.
    return nAllocated >= uint64_t(m_nFileSize) ? m_nPieceCount : nAllocated / m_nPieceSize;
}

std::string GP2PFile::GetFilePath() const {
    TzkMutexLock lock(m_Lock);
    return m_FilePath;
}

std::string GP2PFile::GetComputedMD5() const {
    TzkMutexLock lock(m_Lock);
    return m_strMd5;
}

bool GP2PFile::IsPieceExist(uint32_t nIndex) const {
    TzkMutexLock lock(m_Lock);
    return nIndex < m_PieceMap.size() && m_PieceMap[nIndex] == '1';
}

uint32_t GP2PFile::GetVerifiedCount() const {
    TzkMutexLock lock(m_Lock);
    return m_nVerifiedCount;
}

double GP2PFile::GetProgress() const {
    TzkMutexLock lock(m_Lock);
    // A file with no pieces counts as fully downloaded.
    return m_nPieceCount == 0 ? 1.0 : double(m_nVerifiedCount) / m_nPieceCount;
}

std::vector<uint8_t> GP2PFile::GetPieceMap() const {
    TzkMutexLock lock(m_Lock);
    return m_PieceMap;
}

CORE::TzkDigest GP2PFile::GetPieceHash(uint32_t nIndex) const {
    if (!m_bInitialized.load() || nIndex >= m_PieceHashes.size()) {
        // An uninitialized file or an index out of range yields a default-constructed digest.
        return {};
    }
    return m_PieceHashes[nIndex];
}

bool GP2PFile::HashMatches(uint32_t nIndex, const CORE::TzkDigest& digest) const {
    // Compares all kBytes of the stored hash; an index out of range never matches.
    return nIndex < m_PieceHashes.size() &&
           std::memcmp(m_PieceHashes[nIndex].m_digest, digest.m_digest, CORE::TzkDigest::kBytes) ==
               0;
}

bool GP2PFile::IsSamePieceHash(uint32_t nIndex, const CORE::TzkDigest& digest) const {
    return m_bInitialized.load() && HashMatches(nIndex, digest);
}

bool GP2PFile::VerifyPiece(uint32_t nIndex, const void* pData, uint32_t nLength) const {
    // The data must have exactly its piece's length (shorter for the last piece) before its SHA-1
    // is compared with the stored hash.
    if (!m_bInitialized.load() || pData == nullptr || nIndex >= m_nPieceCount ||
        nLength != PieceLengthOf(nIndex)) {
        return false;
    }
    return IsSamePieceHash(nIndex, CORE::CSHA1::Hash(pData, nLength));
}

void GP2PFile::AddDownloadBytes(uint64_t nBytes, int32_t nChannel) {
    TzkMutexLock lock(m_Lock);
    // A channel other than HTTP or peer adds to no counter but still marks the side record as
    // needing a write.
    if (nChannel == P2PFILE_CHANNEL_HTTP) {
        ++m_nHttpPieces;
        m_nHttpBytes += nBytes;
    } else if (nChannel == P2PFILE_CHANNEL_PEER) {
        ++m_nPeerPieces;
        m_nPeerBytes += nBytes;
    }
    m_bInfoDirty = true;
}

void GP2PFile::AddUploadBytes(uint64_t nBytes) {
    TzkMutexLock lock(m_Lock);
    m_nUploadBytes += nBytes;
    m_bInfoDirty = true;
}

uint64_t GP2PFile::GetPeerBytes() const {
    TzkMutexLock lock(m_Lock);
    return m_nPeerBytes;
}

uint64_t GP2PFile::GetHttpBytes() const {
    TzkMutexLock lock(m_Lock);
    return m_nHttpBytes;
}

uint32_t GP2PFile::GetPeerPieces() const {
    TzkMutexLock lock(m_Lock);
    return m_nPeerPieces;
}

uint32_t GP2PFile::GetHttpPieces() const {
    TzkMutexLock lock(m_Lock);
    return m_nHttpPieces;
}

uint64_t GP2PFile::GetUploadBytes() const {
    TzkMutexLock lock(m_Lock);
    return m_nUploadBytes;
}

} // namespace TZK::P2P
