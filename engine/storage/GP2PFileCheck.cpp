/*
 * Checks a stored file against its piece digests and its MD5, and gives it its final name. Piece
 * checks read through a handle of their own and hash without the file lock, taking the lock only
 * to mark a piece, so serving and storing go on meanwhile. PatchFile and CheckFileMD5 flush the
 * write cache first, because a cached piece is verified but its bytes are not on disk yet. On a
 * match, CheckFileMD5 calls RemoveExtension, which renames P.zk and retires the side file outside
 * the file lock.
 */
#include "storage/GP2PFile.h"

#include "core/TzkLog.h"
#include "core/TzkMD5.h"
#include "core/TzkSHA1.h"
#include "storage/GP2PFileInfo.h"
#include "storage/GP2PFileLogNames.h"
#include "storage/GP2PPathUtil.h"
#include "storage/GP2PSideFile.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <strings.h>

namespace TZK::P2P {

namespace fs = std::filesystem;
using CORE::TzkMutexLock;
using CORE::WriteLog;

namespace {

constexpr const char* kIsCorrectFileName = "TZK::P2P::GP2PFile::IsCorrectFile";
constexpr const char* kResetPieceName = "TZK::P2P::GP2PFile::ResetPiece";
constexpr const char* kPatchFileName = "TZK::P2P::GP2PFile::PatchFile";
constexpr const char* kRemoveExtensionName = "TZK::P2P::GP2PFile::RemoveExtension";
constexpr const char* kCheckFileMD5Name = "TZK::P2P::GP2PFile::CheckFileMD5";

} // namespace

// Here m_FilePath is P. The result is true when there is no side file. Otherwise it is true only
// if the side file reads at this piece count's record size, decodes, names the same file id and
// marks every piece '1'; any failure counts as disagreement.
bool GP2PFile::FinishedFileAgreesWithInfo() {
    const std::string strInfo = m_FilePath + ".zk.info";
    if (!PathExists(strInfo)) {
        return true;
    }
    std::vector<uint8_t> bytes;
    GP2PFileInfo info;
    const bool bAgrees =
        GP2PSideFile::Read(strInfo, GP2PFileInfo::RecordSize(m_nPieceCount), bytes) &&
        info.Decode(bytes.data(), bytes.size(), m_nPieceCount, nullptr) &&
        std::memcmp(info.m_szFileId, m_FileId.GetText(), GP2PFileInfo::kIdLength) == 0 &&
        std::all_of(info.m_PieceMap.begin(), info.m_PieceMap.end(),
                    [](uint8_t c) { return c == '1'; });
    if (!bAgrees) {
        WriteLog("%s , finished file [%s] disagrees with its side file, checking every piece",
                 kGP2PFileNewFileName, m_FilePath.c_str());
    }
    return bAgrees;
}

bool GP2PFile::VerifyEveryPiece(const std::string& strPath) {
    CORE::TzkFileBase file;
    if (!file.OpenFile(strPath, false, false, CORE::TZK_FILE_SHARE_READ)) {
        return false;
    }
    std::vector<uint8_t> buffer;
    uint32_t nBad = 0;
    // Hashing goes on past the first bad piece so that the log gives the count. With no pieces the
    // result is true.
    for (uint32_t i = 0; i < m_nPieceCount; ++i) {
        if (!HashStoredPiece(file, buffer, i)) {
            ++nBad;
        }
    }
    if (nBad != 0) {
        WriteLog("%s , finished file [%s] has %u bad pieces", kGP2PFileNewFileName, strPath.c_str(),
                 nBad);
    }
    return nBad == 0;
}

// ---- verification and completion --------------------------------------------------------------

bool GP2PFile::HashStoredPiece(CORE::TzkFileBase& file, std::vector<uint8_t>& buffer,
                               uint32_t nIndex) {
    // The caller reuses the buffer, which is resized per piece. The offset is computed in 64 bits:
    // piece 5000 of 1048576 bytes starts at 5242880000, which 32 bits cannot hold. A failed
    // allocation or a short read counts as a bad piece.
    const uint32_t nLength = PieceLengthOf(nIndex);
    try {
        buffer.resize(nLength);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return file.ReadAt(buffer.data(), int64_t(nIndex) * m_nPieceSize, nLength) ==
               int64_t(nLength) &&
           HashMatches(nIndex, CORE::CSHA1::Hash(buffer.data(), nLength));
}

bool GP2PFile::ResetPiece(CORE::TzkFileBase& file, std::vector<uint8_t>& buffer, uint32_t nIndex) {
    // The hash is taken before the lock. The mark is set either way, so a piece the map had
    // missing becomes present again when its bytes match.
    const bool bGood = HashStoredPiece(file, buffer, nIndex);
    TzkMutexLock lock(m_Lock);
    MarkPieceLocked(nIndex, bGood);
    if (!bGood) {
        WriteLog("%s , (ResetPiece)FileId=%s,PieceIndex=%d", kResetPieceName, m_FileId.GetText(),
                 int(nIndex));
    }
    return bGood;
}

bool GP2PFile::IsCorrectFile(int64_t nExpectedSize) {
    const std::string strPath = GetFilePath();
    CORE::TzkFileBase file;
    if (!file.OpenFile(strPath, false, false, CORE::TZK_FILE_SHARE_READ)) {
        WriteLog("%s : 打开文件[%s]出错", kIsCorrectFileName, strPath.c_str());
        return false;
    }
    const int64_t nSize = file.GetSize();
    if (nSize != nExpectedSize) {
        WriteLog("%s : 文件大小[%" PRId64 "]和期望文件大小[%" PRId64 "]不一致", kIsCorrectFileName,
                 nSize, nExpectedSize);
        return false;
    }
    // With no pieces only the size is checked. With one piece, the first piece is also the last
    // and is hashed once.
    if (m_nPieceCount == 0) {
        return true;
    }
    std::vector<uint8_t> buffer;
    return HashStoredPiece(file, buffer, 0) &&
           (m_nPieceCount == 1 || HashStoredPiece(file, buffer, m_nPieceCount - 1));
}

bool GP2PFile::PatchFile(uint64_t* pBadBytes, const std::atomic<bool>* pStop) {
    if (!m_bInitialized.load()) {
        WriteLog("%s | %s", kPatchFileName, kGP2PFileNotInitialised);
        return false;
    }
    // Without this flush, cached pieces would be hashed from bytes not yet written and then
    // cleared.
    WriteCacheData();
    m_nFileStatus.store(P2PFILE_STATUS_DOWNLOADING);
    const std::string strPath = GetFilePath();
    CORE::TzkFileBase file;
    if (!file.OpenFile(strPath, false, false, CORE::TZK_FILE_SHARE_READ)) {
        WriteLog("%s | 打开文件[%s]失败", kPatchFileName, strPath.c_str());
        return false;
    }
    // Pieces are read and hashed without the file lock, so serving continues meanwhile.
    std::vector<uint8_t> buffer;
    uint64_t nBad = 0;
    bool bStopped = false;
    for (uint32_t i = 0; i < m_nPieceCount; ++i) {
        if (pStop != nullptr && pStop->load()) {
            bStopped = true;
            break;
        }
        if (!ResetPiece(file, buffer, i)) {
            nBad += PieceLengthOf(i);
        }
    }
    // The count covers only the pieces hashed so far when the repair is stopped. The side file is
    // written in either case.
    if (pBadBytes != nullptr) {
        *pBadBytes = nBad;
    }
    // The pieces cleared so far are recorded, so that they are fetched again when the download
    // resumes; the others keep their marks and meet the next final check.
    return WriteDownFileInfo() && !bStopped;
}

bool GP2PFile::ClearPieceMap() {
    {
        TzkMutexLock lock(m_Lock);
        std::fill(m_PieceMap.begin(), m_PieceMap.end(), uint8_t(0));
        m_nVerifiedCount = 0;
        // Moving the generation tells the read-back digest that the bytes it hashed belong to the
        // old map. Clearing the cache keeps cached pieces from being written.
        ++m_nDataGeneration;
        m_Cache.Clear();
        m_nFileStatus.store(P2PFILE_STATUS_DOWNLOADING);
    }
    return WriteDownFileInfo();
}

bool GP2PFile::CheckFileMD5(const std::atomic<bool>* pStop) {
    // The flush puts every verified piece on disk. The read-back digest stops at the first piece
    // that is still cached.
    WriteCacheData();
    m_nFileStatus.store(P2PFILE_STATUS_CHECKING);
    if (!m_bMd5Check.load()) {
        RemoveExtension();
        return true;
    }
    const std::string strPath = GetFilePath();
    std::string strMd5;
    // A zero-byte file has no pieces to read back. If the file is missing, strMd5 stays empty and
    // fails the comparison below.
    if (m_nFileSize == 0) {
        if (PathExists(strPath)) {
            strMd5 = CORE::md5().FinalHex();
        }
    } else {
        strMd5 = FinishReadBackDigest(pStop);
    }
    if (pStop != nullptr && pStop->load()) {
        // A stopped check goes back to waiting for its check rather than being marked failed.
        m_nFileStatus.store(P2PFILE_STATUS_ALL_STORED);
        return false;
    }
    {
        TzkMutexLock lock(m_Lock);
        // Kept for GetComputedMD5, whether or not it matches.
        m_strMd5 = strMd5;
    }
    // The digest is what counts, not the case of its hexadecimal text.
    if (strMd5.size() != CPEER::TzkFileId::kLength ||
        strncasecmp(strMd5.c_str(), m_FileId.GetText(), CPEER::TzkFileId::kLength) != 0) {
        // An empty result, from a failed read or pieces not on disk, fails the length test.
        WriteLog("%s , [%s] MD5=%s,FileId=%s", kCheckFileMD5Name, strPath.c_str(), strMd5.c_str(),
                 m_FileId.GetText());
        m_nFileStatus.store(P2PFILE_STATUS_CHECK_FAILED);
        return false;
    }
    RemoveExtension();
    return true;
}

bool GP2PFile::RemoveExtension() {
    std::string strRetiredInfo;
    {
        TzkMutexLock lock(m_Lock);
        // The status is set before the path test, so a file that already has its final name only
        // gets the status.
        m_nFileStatus.store(P2PFILE_STATUS_VERIFIED);
        if (!EndsWith(m_FilePath, ".zk")) {
            return true;
        }
        // Both handles are closed before the rename. The data handle is reopened read-only on the
        // new name so pieces can still be served.
        m_DataHandle.CloseHandle();
        m_PreAllocHandle.CloseHandle();
        const std::string strOld = m_FilePath;
        // Without a target name the three characters of ".zk" are cut, so dir/a.bin.zk becomes
        // dir/a.bin. With a target name, that name takes the file's place in the same folder.
        const std::string strNew =
            m_strTargetName.empty() ? strOld.substr(0, strOld.size() - 3)
                                    : (fs::path(strOld).parent_path() / m_strTargetName).string();
        if (std::rename(strOld.c_str(), strNew.c_str()) != 0) {
            WriteLog("%s , rename [%s] to [%s] failed : %d", kRemoveExtensionName, strOld.c_str(),
                     strNew.c_str(), errno);
            return false;
        }
        m_FilePath = strNew;
        m_bCompleteFile = true;
        m_DataHandle.OpenFile(strNew, false, false, CORE::TZK_FILE_SHARE_READ);
        // P.zk.info is retired only when pre-allocation reached the full file size; otherwise it
        // stays.
        if (m_nAllocatedLength.load() >= uint64_t(m_nFileSize)) {
            strRetiredInfo = strOld + ".info";
        }
    }
    // Retiring waits for a side-file write under way, which may be in its fdatasync: never
    // under the file lock.
    if (!strRetiredInfo.empty()) {
        RetireInfo(strRetiredInfo);
    }
    return true;
}

} // namespace TZK::P2P
