/*
 * Moves piece data between callers, an in-memory piece cache and the data file, and keeps the
 * file's resume record in step. A written piece goes into m_Cache and is marked present at once.
 * FlushCache moves the filled entries into a batch listed in m_Flushing, writes it with m_Lock
 * released, then marks failed pieces missing again. Reads look in the cache and the listed batches
 * before the disk. Each flush snapshots the record under m_Lock, and PersistInfo writes snapshots
 * under m_InfoLock alone, one writer at a time, where the newest generation wins; RetireInfo ends
 * all writes and removes the record.
 */
#include "storage/GP2PFile.h"

#include "core/TzkBufferPool.h"
#include "core/TzkLog.h"
#include "storage/GP2PFileInfo.h"
#include "storage/GP2PFileLogNames.h"
#include "storage/GP2PPathUtil.h"
#include "storage/GP2PSideFile.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <new>
#include <unistd.h>
#include <utility>

namespace TZK::P2P {

namespace fs = std::filesystem;
using CORE::TzkMutexLock;
using CORE::WriteLog;

namespace {

constexpr const char* kReadDownFileInfoName = "TZK::P2P::GP2PFile::ReadDownFileInfo";
constexpr const char* kWriteDownFileInfoName = "TZK::P2P::GP2PFile::WriteDownFileInfo";
constexpr const char* kUpdateCreateFileOffsetName = "TZK::P2P::GP2PFile::UpdateCreateFileOffset";
constexpr const char* kUpdateDownPieceInfoName = "TZK::P2P::GP2PFile::UpdateDownPieceInfo";
constexpr const char* kReadPieceName = "TZK::P2P::GP2PFile::ReadPiece";
constexpr const char* kWritePieceName = "TZK::P2P::GP2PFile::WritePiece";
constexpr const char* kWriteCacheDataName = "TZK::P2P::GP2PFile::WriteCacheData";

} // namespace

// nLength must be the full piece size even for the last piece; only PieceLengthOf(nIndex) bytes
// are copied and returned in *pRead.
bool GP2PFile::ReadPiece(uint32_t nIndex, void* pBuffer, uint32_t nLength, uint32_t* pRead) {
    if (!m_bInitialized.load()) {
        WriteLog("%s | %s", kReadPieceName, kGP2PFileNotInitialised);
        return false;
    }
    if (pBuffer == nullptr || nLength != m_nPieceSize) {
        WriteLog("%s | %s", kReadPieceName, "传入参数不对");
        return false;
    }
    if (nIndex >= m_nPieceCount) {
        WriteLog("%s | %s : %d", kReadPieceName, "片索引越界", int(nIndex));
        return false;
    }
    TzkMutexLock lock(m_Lock);
    // A '1' may mean cached only: pieces are marked present when cached, before any flush.
    if (m_PieceMap[nIndex] != '1') {
        WriteLog("%s | %s : %d", kReadPieceName, "片数据不存在", int(nIndex));
        return false;
    }
    const uint32_t nBytes = PieceLengthOf(nIndex);
    // The cache and in-flight batches are checked first because their bytes may not be on disk
    // yet.
    if (const GP2PPieceCache::Entry* pEntry = FindUnwrittenLocked(nIndex)) {
        std::memcpy(pBuffer, pEntry->m_Buffer.data(), nBytes);
    } else {
        if (!OpenExecuteFileLocked()) {
            return false;
        }
        // The offset is computed in 64 bits, since index times piece size passes 32 bits in files
        // over 4 GiB.
        if (m_DataHandle.ReadAt(pBuffer, int64_t(nIndex) * m_nPieceSize, nBytes) !=
            int64_t(nBytes)) {
            WriteLog("%s | %s %d %s", kReadPieceName, "读取第", int(nIndex), "片信息失败");
            return false;
        }
    }
    if (pRead != nullptr) {
        *pRead = nBytes;
    }
    return true;
}

// cache puts the bytes into m_Cache, either by copying them or by taking the caller's buffer. Here
// nLength must be the piece's own length. A piece already present returns true without caching, so
// a repeated write is harmless. A full cache refuses the piece rather than flushing.
template <typename CacheFn>
bool GP2PFile::CachePiece(uint32_t nIndex, uint32_t nLength, CacheFn cache) {
    if (!m_bInitialized.load() || nIndex >= m_nPieceCount || nLength != PieceLengthOf(nIndex)) {
        WriteLog("%s | %s : %d", kWritePieceName, "传入参数不对", int(nIndex));
        return false;
    }
    InfoSnapshot snapshot;
    bool bOk = true;
    {
        FileLock lock(m_Lock);
        if (m_PieceMap[nIndex] == '1') {
            return true;
        }
        if (m_Cache.GetCapacity() == 0) {
            WriteLog("%s , CacheData count is zero.", kWritePieceName);
            return false;
        }
        if (m_Cache.IsFull()) {
            WriteLog("%s , PieceCachePos(%d) > m_Cacheata.size(%d)", kWritePieceName,
                     int(m_Cache.GetCount()), int(m_Cache.GetCapacity()));
            return false;
        }
        if (!cache(m_Cache)) {
            WriteLog("%s , no memory for the cache entry of piece %d", kWritePieceName,
                     int(nIndex));
            return false;
        }
        // The piece counts as present from here, before it reaches the disk; a failed flush takes
        // that back.
        MarkPieceLocked(nIndex, true);
        // Flushing once the last piece is cached lets the file reach the all-stored status without
        // waiting for a full cache.
        if (m_Cache.IsFull() || AllPresentLocked()) {
            FlushCache(lock, &snapshot);
            // A failed flush has marked the pieces that did not reach the disk as missing.
            bOk = m_PieceMap[nIndex] == '1';
        }
    }
    // The pieces are on disk; a side file that cannot be saved now is saved with the next flush.
    UpdateDownPieceInfo(std::move(snapshot));
    // Without a flush the snapshot has an empty path, which PersistInfo treats as nothing to
    // write.
    return bOk;
}

bool GP2PFile::WritePiece(uint32_t nIndex, const void* pData, uint32_t nLength) {
    if (pData == nullptr) {
        WriteLog("%s | %s : %d", kWritePieceName, "传入参数不对", int(nIndex));
        return false;
    }
    return CachePiece(nIndex, nLength,
                      [&](GP2PPieceCache& cache) { return cache.Add(nIndex, pData, nLength); });
}

bool GP2PFile::WritePiece(uint32_t nIndex, std::vector<uint8_t>& data) {
    // Longer data could not be narrowed to the 32-bit length.
    if (data.size() > UINT32_MAX) {
        return false;
    }
    return CachePiece(nIndex, uint32_t(data.size()),
                      [&](GP2PPieceCache& cache) { return cache.Take(nIndex, data); });
}

// Returns the reason to refuse a piece, or nullopt; VerifyPiece runs only once the cheaper checks
// pass.
std::optional<GP2PStoreResult> GP2PFile::RefuseToStore(uint32_t nIndex, const void* pData,
                                                       uint32_t nLength) const {
    if (!m_bInitialized.load() || pData == nullptr || nIndex >= m_nPieceCount ||
        nLength != PieceLengthOf(nIndex)) {
        return GP2PStoreResult::OutOfRange;
    }
    if (IsPieceExist(nIndex)) {
        return GP2PStoreResult::AlreadyPresent;
    }
    if (!VerifyPiece(nIndex, pData, nLength)) {
        return GP2PStoreResult::BadHash;
    }
    return std::nullopt;
}

// If another thread stores the same piece between the checks and the write, CachePiece finds it
// present and this still reports Stored.
GP2PStoreResult GP2PFile::StorePiece(uint32_t nIndex, const void* pData, uint32_t nLength) {
    if (const auto refused = RefuseToStore(nIndex, pData, nLength)) {
        return *refused;
    }
    return WritePiece(nIndex, pData, nLength) ? GP2PStoreResult::Stored
                                              : GP2PStoreResult::WriteFailed;
}

GP2PStoreResult GP2PFile::StorePiece(uint32_t nIndex, std::vector<uint8_t>& data) {
    if (data.size() > UINT32_MAX) {
        return GP2PStoreResult::OutOfRange;
    }
    if (const auto refused = RefuseToStore(nIndex, data.data(), uint32_t(data.size()))) {
        return *refused;
    }
    return WritePiece(nIndex, data) ? GP2PStoreResult::Stored : GP2PStoreResult::WriteFailed;
}

// A flush also runs with an empty cache when only m_bInfoDirty is set, so the record is
// snapshotted anyway.
bool GP2PFile::WriteCacheData() {
    InfoSnapshot snapshot;
    bool bOk = true;
    {
        FileLock lock(m_Lock);
        if (m_Cache.GetCount() != 0 || m_bInfoDirty) {
            bOk = FlushCache(lock, &snapshot);
        }
        // Pieces another thread is writing are on disk only once it has written them.
        m_FlushDone.wait(lock, [this] { return m_Flushing.empty(); });
    }
    return UpdateDownPieceInfo(std::move(snapshot)) && bOk;
}

// Caller holds m_Lock. Batches in m_Flushing live on the flushing thread's stack and stay valid
// while they are listed.
const GP2PPieceCache::Entry* GP2PFile::FindUnwrittenLocked(uint32_t nIndex) const {
    if (const GP2PPieceCache::Entry* pEntry = m_Cache.Find(nIndex)) {
        return pEntry;
    }
    for (const std::vector<GP2PPieceCache::Entry>* pBatch : m_Flushing) {
        for (const GP2PPieceCache::Entry& entry : *pBatch) {
            if (entry.m_nIndex == int32_t(nIndex)) {
                return &entry;
            }
        }
    }
    return nullptr;
}

// Entered and left with lock held, but releases it during the writes. Unless every piece is
// present, only a path ending in ".zk" is flushed; otherwise the cache is kept and true returned.
bool GP2PFile::FlushCache(FileLock& lock, InfoSnapshot* pSnapshot) {
    if (!AllPresentLocked() && !EndsWith(m_FilePath, ".zk")) {
        WriteLog("%s , m_FilePath name is (%s)", kWriteCacheDataName, m_FilePath.c_str());
        return true;
    }
    // A handle of the flush's own: the data handle may be closed and opened again meanwhile
    // (the file takes its download name), and its position is not shared.
    CORE::TzkFileBase writer;
    // An open failure still takes the batch, so each of its pieces is reported lost; EBADF is used
    // when errno is 0, so the recorded code is never 0.
    int nOpenError = 0;
    if (!OpenExecuteFileLocked() || !writer.OpenDuplicate(m_DataHandle)) {
        nOpenError = errno != 0 ? errno : EBADF;
    }
    std::vector<GP2PPieceCache::Entry> batch = m_Cache.TakeFilled();
    // Listing the batch lets reads and snapshots find its bytes while m_Lock is released.
    m_Flushing.push_back(&batch);
    // The hook is copied under the lock and called without it.
    const std::function<void()> pfnHook = m_pfnFlushHook;
    lock.unlock();
    if (pfnHook) {
        pfnHook();
    }
    std::vector<std::pair<uint32_t, int>> failed;
    for (const GP2PPieceCache::Entry& entry : batch) {
        if (nOpenError != 0 ||
            writer.WriteAt(entry.m_Buffer.data(), int64_t(entry.m_nIndex) * m_nPieceSize,
                           uint32_t(entry.m_nLength)) != entry.m_nLength) {
            // errno is read right after the failed write, before another call can change it.
            failed.emplace_back(uint32_t(entry.m_nIndex), nOpenError != 0 ? nOpenError : errno);
        }
    }
    writer.CloseHandle();
    lock.lock();
    // The batch is unlisted before its buffers are given back, so no reader can reach them
    // afterwards.
    m_Flushing.erase(std::find(m_Flushing.begin(), m_Flushing.end(), &batch));
    for (const auto& [nIndex, nError] : failed) {
        // Not on disk: the piece is missing again and will be fetched again.
        WriteLog("%s 索引号为[%d]的片数据写入失败", kWriteCacheDataName, int(nIndex));
        WriteLog("%s , write of piece %d to [%s] failed : %s", kWriteCacheDataName, int(nIndex),
                 m_FilePath.c_str(), std::strerror(nError));
        // Lost pieces are kept for TakeLostPieces; only the first error code since the last take
        // is kept.
        MarkPieceLocked(nIndex, false);
        if (m_LostPieces.empty()) {
            m_nLostError = nError;
        }
        m_LostPieces.push_back(nIndex);
    }
    // A downloading file becomes all stored only when nothing is left in the cache or in flight;
    // the compare-exchange leaves any other status as it is.
    if (AllPresentLocked() && m_Flushing.empty() && m_Cache.GetCount() == 0) {
        int32_t nExpected = P2PFILE_STATUS_DOWNLOADING;
        m_nFileStatus.compare_exchange_strong(nExpected, P2PFILE_STATUS_ALL_STORED);
        m_Cache.Release();
    }
    *pSnapshot = SnapshotLocked();
    m_FlushDone.notify_all();
    // The buffers serve the next pieces received.
    for (GP2PPieceCache::Entry& entry : batch) {
        CORE::TzkBufferPool::Shared().Give(std::move(entry.m_Buffer));
    }
    return failed.empty();
}

void GP2PFile::SetFlushHook(std::function<void()> pfnHook) {
    TzkMutexLock lock(m_Lock);
    m_pfnFlushHook = std::move(pfnHook);
}

// Hands over the lost indexes and their first error, and clears both.
std::vector<uint32_t> GP2PFile::TakeLostPieces(int& nError) {
    TzkMutexLock lock(m_Lock);
    nError = m_nLostError;
    m_nLostError = 0;
    return std::exchange(m_LostPieces, {});
}

// Caller holds m_Lock. The dirty flag is cleared even when no record is built; a path without
// ".zk" yields an empty path, which PersistInfo skips.
GP2PFile::InfoSnapshot GP2PFile::SnapshotLocked() {
    InfoSnapshot snapshot;
    m_bInfoDirty = false;
    // A finished file has no side file any more.
    if (!EndsWith(m_FilePath, ".zk")) {
        return snapshot;
    }
    GP2PFileInfo info;
    info.m_nAllocatedLength = m_nAllocatedLength.load();
    info.m_nPieceSize = m_nPieceSize;
    info.m_nFileSize = uint64_t(m_nFileSize);
    std::memcpy(info.m_szFileId, m_FileId.GetText(), GP2PFileInfo::kIdLength);
    snapshot.m_strPath = InfoPath();
    // If the map cannot be copied, the path stays set with no bytes, so PersistInfo reports a
    // failure.
    try {
        info.m_PieceMap = m_PieceMap;
    } catch (const std::bad_alloc&) {
        return snapshot;
    }
    // Cached pieces are not on disk yet: a record that called them present would outlive them
    // when the process is killed, and the resumed download would trust bytes it never wrote.
    for (size_t i = 0; i < m_Cache.GetCount(); ++i) {
        info.m_PieceMap[size_t(m_Cache.At(i).m_nIndex)] = 0;
    }
    for (const std::vector<GP2PPieceCache::Entry>* pBatch : m_Flushing) {
        for (const GP2PPieceCache::Entry& entry : *pBatch) {
            info.m_PieceMap[size_t(entry.m_nIndex)] = 0;
        }
    }
    info.m_nPeerBytes = m_nPeerBytes;
    info.m_nHttpBytes = m_nHttpBytes;
    info.m_nPeerPieces = m_nPeerPieces;
    info.m_nHttpPieces = m_nHttpPieces;
    info.m_nUploadBytes = m_nUploadBytes;
    snapshot.m_Bytes = info.Encode();
    // Generations rise under m_Lock in the order snapshots are taken. If generation 6 is queued
    // before 5 arrives, PersistInfo drops 5 because 5 <= 6.
    snapshot.m_nGeneration = ++m_nInfoGeneration;
    return snapshot;
}

// An empty path means nothing to write and succeeds; a path with no bytes is a failed encode.
bool GP2PFile::PersistInfo(InfoSnapshot snapshot) {
    if (snapshot.m_strPath.empty()) {
        return true;
    }
    if (snapshot.m_Bytes.empty()) {
        return false;
    }
    std::unique_lock<std::mutex> lock(m_InfoLock);
    // A newer image is queued or on disk already, or the finished file needs none.
    if (m_bInfoRetired || snapshot.m_nGeneration <= m_nInfoQueued) {
        return true;
    }
    m_nInfoQueued = snapshot.m_nGeneration;
    m_PendingInfo = std::move(snapshot);
    // The thread writing now writes this image after its own: no caller waits for another's
    // flush to the disk.
    if (m_bInfoWriting) {
        return true;
    }
    m_bInfoWriting = true;
    bool bOk = true;
    // Queued images are drained one at a time outside the lock. bOk is the result of the last
    // write, and errno is carried across the relock for the caller's log.
    while (!m_PendingInfo.m_strPath.empty() && !m_bInfoRetired) {
        const InfoSnapshot next = std::move(m_PendingInfo);
        m_PendingInfo = InfoSnapshot();
        lock.unlock();
        bOk = GP2PSideFile::Replace(next.m_strPath, next.m_Bytes);
        const int nError = errno;
        lock.lock();
        errno = nError;
    }
    m_bInfoWriting = false;
    m_InfoIdle.notify_all();
    return bOk;
}

bool GP2PFile::WriteDownFileInfo() {
    InfoSnapshot snapshot;
    {
        TzkMutexLock lock(m_Lock);
        snapshot = SnapshotLocked();
    }
    const std::string strPath = snapshot.m_strPath;
    if (!PersistInfo(std::move(snapshot))) {
        WriteLog("%s , write [%s] failed : %d", kWriteDownFileInfoName, strPath.c_str(), errno);
        return false;
    }
    return true;
}

bool GP2PFile::UpdateCreateFileOffset(InfoSnapshot snapshot) {
    if (!PersistInfo(std::move(snapshot))) {
        WriteLog("%s | %s", kUpdateCreateFileOffsetName, "写入文件偏移信息失败");
        return false;
    }
    return true;
}

bool GP2PFile::UpdateDownPieceInfo(InfoSnapshot snapshot) {
    const std::string strPath = snapshot.m_strPath;
    if (!PersistInfo(std::move(snapshot))) {
        WriteLog("%s | %s ,%s", kUpdateDownPieceInfoName, "打开文件失败,于更新信息头的地方",
                 strPath.c_str());
        return false;
    }
    return true;
}

// Setting the flag first stops new writers and drops the queued image before the record and its
// temporary are removed.
void GP2PFile::RetireInfo(const std::string& strInfoPath) {
    std::unique_lock<std::mutex> lock(m_InfoLock);
    m_bInfoRetired = true;
    m_PendingInfo = InfoSnapshot();
    // A write under way would bring the record back after its removal.
    m_InfoIdle.wait(lock, [this] { return !m_bInfoWriting; });
    unlink(strInfoPath.c_str());
    unlink(GP2PSideFile::TempPath(strInfoPath).c_str());
}

bool GP2PFile::ReadDownFileInfo(bool bCheckGeometry) {
    const std::string strPath = InfoPath();
    std::vector<uint8_t> bytes;
    if (!GP2PSideFile::Read(strPath, size_t(m_nInfoSize), bytes)) {
        return false;
    }
    GP2PFileInfo info;
    std::string strReason;
    if (!info.Decode(bytes.data(), bytes.size(), m_nPieceCount, &strReason)) {
        // When decoding fails, the piece-count field at offset 16 is read directly, so a count
        // mismatch is logged with both numbers.
        uint64_t nInfoPieces = 0;
        if (bytes.size() >= 24) {
            std::memcpy(&nInfoPieces, bytes.data() + 16, sizeof(nInfoPieces));
        }
        if (bytes.size() >= 24 && nInfoPieces != m_nPieceCount) {
            WriteLog("%s , InfoPieceNum=%" PRId64 ",TorrentPieceNum=%" PRId64 ",FileName=%s.",
                     kReadDownFileInfoName, int64_t(nInfoPieces), int64_t(m_nPieceCount),
                     strPath.c_str());
        } else {
            WriteLog("%s , %s : %s", kReadDownFileInfoName, strPath.c_str(), strReason.c_str());
        }
        return false;
    }
    // Without bCheckGeometry, the record's piece and file sizes are adopted as they are.
    if (bCheckGeometry &&
        (info.m_nPieceSize != m_nPieceSize || info.m_nFileSize != uint64_t(m_nFileSize))) {
        WriteLog("%s , %s : piece size %" PRIu64 " or file size %" PRIu64 " differs",
                 kReadDownFileInfoName, strPath.c_str(), info.m_nPieceSize, info.m_nFileSize);
        return false;
    }
    SetGeometry(int64_t(info.m_nFileSize), uint32_t(info.m_nPieceSize), m_nPieceCount);
    char szId[GP2PFileInfo::kIdLength + 1] = {};
    std::memcpy(szId, info.m_szFileId, GP2PFileInfo::kIdLength);
    m_FileId.Set(szId);
    m_nAllocatedLength.store(info.m_nAllocatedLength);
    m_PieceMap = std::move(info.m_PieceMap);
    // Counted from the decoded map, whose bytes are all '1' or 0.
    m_nVerifiedCount = uint32_t(std::count(m_PieceMap.begin(), m_PieceMap.end(), uint8_t('1')));
    m_nPeerBytes = info.m_nPeerBytes;
    m_nHttpBytes = info.m_nHttpBytes;
    m_nPeerPieces = info.m_nPeerPieces;
    m_nHttpPieces = info.m_nHttpPieces;
    m_nUploadBytes = info.m_nUploadBytes;
    return true;
}

} // namespace TZK::P2P
