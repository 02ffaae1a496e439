/*
 * Keeps a running MD5 over the leading bytes of the data file as verified pieces reach the disk,
 * so that the final check reads only what is left. A step takes the digest's lock, then briefly
 * the file lock to find how far the stored pieces run past the digest's length. It reads that
 * stretch without the file lock and holds the digest until EndDigestStep counts the stretch in. If
 * a stored piece went missing meanwhile, the data generation has moved, the stretch is dropped and
 * the digest follows the new generation. Every path takes the digest lock before the file lock.
 */
#include "storage/GP2PFile.h"

#include "core/TzkLog.h"
#include "storage/GP2PPathUtil.h"

#include <algorithm>
#include <cinttypes>
#include <new>

namespace TZK::P2P {

using CORE::TzkMutexLock;
using CORE::WriteLog;

namespace {

constexpr const char* kReadBackDigestName = "TZK::P2P::GP2PFile::ReadBackDigest";

} // namespace

bool GP2PFile::WantsReadBackDigest() const {
    // Zero-byte files are checked without the digest. Once checking has begun, or the file has its
    // final name, nothing is left to read ahead.
    if (!m_bInitialized.load() || !m_bMd5Check.load() || m_nFileSize == 0) {
        return false;
    }
    const int32_t nStatus = m_nFileStatus.load();
    if (nStatus != P2PFILE_STATUS_DOWNLOADING && nStatus != P2PFILE_STATUS_ALL_STORED) {
        return false;
    }
    TzkMutexLock lock(m_Lock);
    return !m_bCompleteFile;
}

std::unique_lock<std::mutex> GP2PFile::LockDigest(bool bWait) {
    // Deferred, so that one path can either block or only try; callers tell the two apart by
    // owns_lock.
    std::unique_lock<std::mutex> digestLock(m_Digest.GetLock(), std::defer_lock);
    if (bWait) {
        digestLock.lock();
    } else {
        digestLock.try_lock();
    }
    return digestLock;
}

std::optional<GP2PReadBackBacklog> GP2PFile::GetReadBackBacklog(uint64_t nMaxBytes, bool bWait) {
    if (!m_bInitialized.load()) {
        return std::nullopt;
    }
    const std::unique_lock<std::mutex> digestLock = LockDigest(bWait);
    if (!digestLock.owns_lock()) {
        return std::nullopt;
    }
    TzkMutexLock lock(m_Lock);
    m_Digest.Follow(m_nDataGeneration);
    const uint64_t nStart = m_Digest.GetLength();
    GP2PReadBackBacklog backlog;
    // With nMaxBytes 0, m_nReady is 0 and only m_nUnhashed says anything.
    backlog.m_nReady = OnDiskPrefixEndLocked(nStart, nMaxBytes) - nStart;
    backlog.m_nUnhashed = uint64_t(m_nFileSize) - nStart;
    return backlog;
}

uint64_t GP2PFile::OnDiskPrefixEndLocked(uint64_t nFrom, uint64_t nMaxBytes) const {
    const uint64_t nSize = uint64_t(m_nFileSize);
    // The sum nFrom + nMaxBytes is formed only when it stays below the size. Example with size 10
    // MiB and nFrom 4 MiB: nMaxBytes 8 MiB gives a limit of 10 MiB, and 2 MiB gives 6 MiB.
    const uint64_t nLimit = nMaxBytes >= nSize - std::min(nSize, nFrom) ? nSize : nFrom + nMaxBytes;
    uint64_t nEnd = nFrom;
    // Cached pieces (and those a flush is writing) are verified but not written yet.
    while (nEnd < nLimit) {
        // nEnd may sit inside a piece where an earlier stretch stopped. The step goes to that
        // piece's end, clamped to the limit: with 1 MiB pieces, starting at 1.5 MiB with limit 4
        // MiB, it goes to 2, 3, then 4 MiB.
        const auto nIndex = uint32_t(nEnd / m_nPieceSize);
        if (m_PieceMap[nIndex] != '1' || FindUnwrittenLocked(nIndex) != nullptr) {
            break;
        }
        nEnd = std::min(nLimit, (uint64_t(nIndex) + 1) * m_nPieceSize);
    }
    return nEnd;
}

bool GP2PFile::ReadStretch(const std::string& strPath, GP2PDigestStep& step, uint64_t nOffset) {
    CORE::TzkFileBase file;
    // The pre-allocated file may still carry its interim name.
    const std::string& strOpen = PathExists(strPath) ? strPath : strPath + ".unfinish";
    // Each stretch opens a fresh handle shared for reading and writing, since other handles write
    // this file. A short read fails like a failed open.
    if (!file.OpenFile(strOpen, false, false, CORE::TZK_FILE_SHARE_READ_WRITE) ||
        file.ReadAt(step.m_Buffer.data(), int64_t(nOffset), step.m_nLength) !=
            int64_t(step.m_nLength)) {
        WriteLog("%s , read of %u bytes at %" PRIu64 " of %s failed", kReadBackDigestName,
                 step.m_nLength, nOffset, strOpen.c_str());
        return false;
    }
    return true;
}

bool GP2PFile::BeginDigestStep(GP2PDigestStep& step, uint32_t nMaxBytes, bool bWait) {
    // A reused step is cleared first, so it never keeps the digest locked or a failure from an
    // earlier call.
    step.m_Lock = std::unique_lock<std::mutex>();
    step.m_bFailed = false;
    if (!m_bInitialized.load() || nMaxBytes == 0) {
        return false;
    }
    std::unique_lock<std::mutex> digestLock = LockDigest(bWait);
    if (!digestLock.owns_lock()) {
        return false;
    }
    uint64_t nStart;
    uint64_t nEnd;
    uint64_t nGeneration;
    std::string strPath;
    {
        TzkMutexLock lock(m_Lock);
        nGeneration = m_nDataGeneration;
        m_Digest.Follow(nGeneration);
        nStart = m_Digest.GetLength();
        nEnd = OnDiskPrefixEndLocked(nStart, nMaxBytes);
        strPath = m_FilePath;
    }
    // Nothing is stored past the digest's length: either the digest covers the file, or the next
    // piece is missing or not yet written.
    if (nEnd <= nStart) {
        return false;
    }
    step.m_nLength = uint32_t(nEnd - nStart);
    try {
        // The buffer only grows, so a step reused over many stretches allocates only while they
        // get longer.
        step.m_Buffer.resize(std::max<size_t>(step.m_Buffer.size(), step.m_nLength));
    } catch (const std::bad_alloc&) {
        step.m_bFailed = true;
        return false;
    }
    // The bytes are read without the file lock: pieces on disk are never written again while
    // their generation lasts, and EndDigestStep notices when it ended meanwhile.
    if (!ReadStretch(strPath, step, nStart)) {
        // Returning here drops digestLock, which releases the digest.
        step.m_bFailed = true;
        return false;
    }
    // The digest stays locked in the step, so no other thread advances it while the caller hashes.
    step.m_Lock = std::move(digestLock);
    step.m_pDigest = &m_Digest;
    step.m_nGeneration = nGeneration;
    return true;
}

void GP2PFile::EndDigestStep(GP2PDigestStep& step) {
    // A step that holds no lock, or that belongs to another file's digest, is ignored.
    if (!step.m_Lock.owns_lock() || step.m_pDigest != &m_Digest) {
        return;
    }
    {
        TzkMutexLock lock(m_Lock);
        if (m_nDataGeneration == step.m_nGeneration) {
            m_Digest.Advance(step.m_nLength);
        } else {
            m_Digest.Follow(m_nDataGeneration);
        }
    }
    // The digest is released only after the file lock, which keeps the lock order.
    step.m_Lock = std::unique_lock<std::mutex>();
}

std::string GP2PFile::FinishReadBackDigest(const std::atomic<bool>* pStop) {
    if (const auto backlog = GetReadBackBacklog(0, true)) {
        WriteLog("%s , %s : %" PRIu64 " of %" PRId64 " bytes already read back",
                 kReadBackDigestName, GetFilePath().c_str(),
                 uint64_t(m_nFileSize) - backlog->m_nUnhashed, m_nFileSize);
    }
    GP2PDigestStep step;
    const auto stopped = [pStop] { return pStop != nullptr && pStop->load(); };
    // The loop ends when stopped, when nothing more is ready, or when a read fails. Waiting on the
    // digest lock lets another holder finish its step first.
    while (!stopped() && BeginDigestStep(step, kDigestStretch, true)) {
        step.GetStream().Update(step.GetData(), step.GetLength());
        EndDigestStep(step);
    }
    // What was hashed stays in the digest: a check that runs again goes on from there.
    if (step.HasFailed() || stopped()) {
        return std::string();
    }
    std::lock_guard<std::mutex> digestLock(m_Digest.GetLock());
    TzkMutexLock lock(m_Lock);
    m_Digest.Follow(m_nDataGeneration);
    // Any length short of the file size means a piece is missing or was not yet on disk, so no MD5
    // is given.
    if (m_Digest.GetLength() != uint64_t(m_nFileSize)) {
        WriteLog("%s , %s has %" PRIu64 " of %" PRId64 " bytes on disk", kReadBackDigestName,
                 m_FilePath.c_str(), m_Digest.GetLength(), m_nFileSize);
        return std::string();
    }
    const std::string strMd5 = m_Digest.GetStream().FinalHex();
    // The digest is used up: a check that runs again reads the file again.
    m_Digest.Restart();
    return strMd5;
}

} // namespace TZK::P2P
