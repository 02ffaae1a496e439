/*
 * Verifies the MD5 of downloaded files that wait for a check and acts on the outcome. Check
 * collects the waiting records and runs CheckMD5 for each one, using up to one thread per core at
 * a time, then reports whether any record still waits. CheckMD5 either passes the file, gives up
 * on its torrent, abandons on cancellation, or clears bad pieces with PatchFile. After clearing,
 * it makes the block plug-in forget those pieces through m_pfnDropPiece, reloads the record's
 * piece map and posts downloading again. Failed rounds are counted per file id in m_failedChecks
 * under m_lock, tied to the torrent instance through a weak pointer.
 */
#include "torrent/TzkCheck.h"

#include "core/TzkLog.h"
#include "storage/GP2PFileMng.h"
#include "torrent/TzkTorrent.h"
#include "torrent/TzkTorrent_Manager.h"
#include "torrent/TzkTrackerLink.h"

#include <algorithm>
#include <cinttypes>
#include <exception>
#include <system_error>
#include <thread>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;
using TZK::P2P::GP2PDownFile;
using TZK::P2P::GP2PDownFileMng;
using TZK::P2P::GP2PFileMng;

namespace {

constexpr const char* kCheckMD5Name = "TZK::CPEER::TzkCheck::CheckMD5";
constexpr const char* kCheckFailedText = "MD5 Check Failed.";

} // namespace

// Called both when the list of waiting records is built and again inside each check job, so a
// verdict posted in between stops the check.
bool TzkCheck::IsWaiting(const GP2PDownFile& record) const {
    if (!record.IsAwaitingCheck()) {
        return false;
    }
    // A file without its torrent, or whose torrent gave up, is never checked again; counting it
    // would wake the check thread on every run step for nothing.
    const TorrentPtr pTorrent = m_pManager->FindTorrent(record.GetFileKey().GetText());
    if (!pTorrent || pTorrent->GetStatus().GetState() == TORRENT_CHECK_FAILED ||
        pTorrent->HasCheckVerdict()) {
        return false;
    }
    // Pieces that arrive while the file is still pre-allocated lie in P.zk.unfinish; the file
    // is checked once the pre-allocation has given it its download name P.zk.
    GP2PFileMng::FilePtr pFile;
    return GP2PFileMng::Instance()->FindP2PFile(record.GetFileKey(), pFile) &&
           pFile->GetCreateStatus() == TZK::P2P::P2PFILE_CREATE_DONE;
}

std::vector<GP2PDownFileMng::DownFilePtr> TzkCheck::WaitingRecords() const {
    // Holds a snapshot of the manager's list, sharing the records so they stay alive while checks
    // run.
    std::vector<GP2PDownFileMng::DownFilePtr> records;
    for (const GP2PDownFileMng::DownFilePtr& pRecord :
         GP2PDownFileMng::Instance()->GetDownFileList()) {
        if (IsWaiting(*pRecord)) {
            records.push_back(pRecord);
        }
    }
    return records;
}

bool TzkCheck::HasFileToCheck() const {
    return m_pManager != nullptr && !WaitingRecords().empty();
}

bool TzkCheck::Check() {
    // Once cancelled, no new round starts.
    if (m_pManager == nullptr || m_bCancel.load()) {
        return false;
    }
    std::vector<std::function<void()>> checks;
    for (const GP2PDownFileMng::DownFilePtr& pRecord : WaitingRecords()) {
        const TorrentPtr pTorrent = m_pManager->FindTorrent(pRecord->GetFileKey().GetText());
        if (!pTorrent) {
            continue;
        }
        // The lambda captures shared pointers by value so the torrent and record outlive the
        // snapshot. Re-testing IsWaiting skips a record that another check or thread settled after
        // the list was taken.
        checks.emplace_back([this, pTorrent, pRecord] {
            if (!m_bCancel.load() && IsWaiting(*pRecord)) {
                pRecord->SetCheckStatus(kChecking);
                CheckMD5(pTorrent->GetFileDescription(), *pRecord);
            }
        });
    }
    // Files that complete together are hashed side by side, one per core: the hash of a file
    // runs on a single core, and the last files of a download tend to complete at once. This
    // thread takes one of each group itself.
    const size_t nParallel = std::max(1u, std::thread::hardware_concurrency());
    // hardware_concurrency may return 0, which is why nParallel is at least 1. With 8 cores and 10
    // checks, the groups are checks 0–7 (seven helper threads plus this thread) and checks 8–9
    // (one helper plus this thread).
    for (size_t nFirst = 0; nFirst < checks.size(); nFirst += nParallel) {
        const size_t nEnd = std::min(checks.size(), nFirst + nParallel);
        std::vector<std::thread> helpers;
        for (size_t i = nFirst + 1; i < nEnd; ++i) {
            try {
                // If a thread cannot be started, the check runs inline on this thread instead.
                helpers.emplace_back(checks[i]);
            } catch (const std::system_error&) {
                checks[i]();
            }
        }
        checks[nFirst]();
        // All helpers of a group are joined before the next group starts, so no more than
        // nParallel checks ever run at once.
        for (std::thread& helper : helpers) {
            helper.join();
        }
    }
    // Re-reading the list tells the caller whether another run is needed, for example when a file
    // became ready during this one.
    return !WaitingRecords().empty();
}

void TzkCheck::CheckMD5(const TzkFileDescription& file, GP2PDownFile& record) {
    const TorrentPtr pTorrent = m_pManager->FindTorrent(file.m_fileKey.GetText());
    if (!pTorrent) {
        WriteLog("%s,error=%s", kCheckMD5Name, "Torrent is not find.");
        record.SetCheckStatus(kCheckFailed);
        return;
    }
    TzkTorrent_Status& status = pTorrent->GetStatus();
    // A verdict already posted, for instance by a check that ran earlier, leaves nothing more to
    // do.
    if (status.GetState() == TORRENT_CHECK_FAILED || pTorrent->HasCheckVerdict()) {
        return;
    }
    try {
        WriteLog("%s,info=FileName:[%s],FileSize=%" PRId64 " , File MD5 Checking , Waiting...",
                 kCheckMD5Name, file.m_strFileName.c_str(), file.m_nFileSize);
        const GP2PFileMng::FilePtr pFile = GP2PFileMng::Instance()->GetP2PFile(file.m_fileKey);
        // Waits for the file's read-back digest; m_bCancel lets the engine stop the wait.
        GP2PFileMng::Instance()->AwaitReadBackDigest(*pFile, &m_bCancel);
        const bool bMatches = pFile->CheckFileMD5(&m_bCancel);
        // A mismatch seen after cancellation may only mean the hash was cut short. The record is
        // therefore put back as not checked instead of failed.
        if (!bMatches && m_bCancel.load()) {
            Abandon(record, file.m_strFileName);
            return;
        }
        if (bMatches) {
            if (pFile->IsCompleteFile()) {
                Passed(pTorrent, record);
                return;
            }
            // The content is right but the file kept its download name: nothing to repair.
            WriteLog("%s,error=%s,FileName=%s", kCheckMD5Name, "rename to the final name failed.",
                     pFile->GetFilePath().c_str());
            GiveUp(pTorrent, record);
            return;
        }
        // This counts earlier failed rounds only. Once kMaxFailedChecks is reached, the torrent is
        // given up without patching.
        const uint32_t nFailed = FailedChecks(pTorrent);
        if (nFailed >= kMaxFailedChecks) {
            GiveUp(pTorrent, record);
            WriteLog("%s,info=%s,fileId=%s,DownFailedNum=%d,DownFailedMaxNum=%d", kCheckMD5Name,
                     kCheckFailedText, file.m_fileKey.GetText(), int(nFailed),
                     int(kMaxFailedChecks));
            return;
        }
        uint64_t nBadBytes = 0;
        // PatchFile reports in nBadBytes how many bytes it cleared for download again.
        const bool bPatched = pFile->PatchFile(&nBadBytes, &m_bCancel);
        if (!bPatched && m_bCancel.load()) {
            Abandon(record, file.m_strFileName);
            return;
        }
        if (!bPatched) {
            GiveUp(pTorrent, record);
            WriteLog("%s , PatchFile is failed,FileName=%s", kCheckMD5Name,
                     pFile->GetFilePath().c_str());
            return;
        }
        if (nBadBytes == 0) {
            // Every piece matches its digest, yet the file does not: downloading again cannot
            // change that, and the file would never be complete again to end the repairs.
            GiveUp(pTorrent, record);
            WriteLog("%s,info=%s,fileId=%s,DownFailedNum=%d,DownFailedMaxNum=%d", kCheckMD5Name,
                     "MD5 Check Failed, no piece to download again.", file.m_fileKey.GetText(),
                     int(nFailed + 1), int(kMaxFailedChecks));
            return;
        }
        // The record is marked failed for this round, and the torrent is sent back to downloading
        // further down.
        record.SetCheckStatus(kCheckFailed);
        const std::vector<uint8_t> map = pFile->GetPieceMap();
        // The new map is applied only when its length matches the record's. Otherwise it is
        // logged, but the figures are still reset and the download resumes.
        if (map.size() == record.GetPieceMapLength()) {
            // The plug-in forgets the cleared pieces before they can be asked for again.
            for (uint32_t i = 0; i < map.size(); ++i) {
                // Pieces not marked '1' are the ones that were cleared. Dropping them in the
                // plug-in makes their next blocks collected afresh instead of refused as Late.
                if (map[i] != '1' && m_pfnDropPiece) {
                    m_pfnDropPiece(file.m_fileKey, i);
                }
            }
            record.ReloadPieceMap(map);
        } else {
            WriteLog("%s,error=%s ", kCheckMD5Name, "get file data failed.");
        }
        // The download figures are rebuilt from the bytes the file still holds from peers and from
        // HTTP.
        status.ResetFigures();
        status.AddDownloadBytes(pFile->GetPeerBytes(), pFile->GetHttpBytes());
        // Stored as nFailed + 1 so that this round counts toward kMaxFailedChecks.
        SetFailedChecks(pTorrent, nFailed + 1);
        pTorrent->PostCheckVerdict(TORRENT_DOWNLOADING);
        // The cleared bytes are taken off the manager's downloaded total.
        m_pManager->AddDownloadedTotalSize(-static_cast<int64_t>(nBadBytes));
        WriteLog("%s,FileName:[%s],info=[%s],fileId=[%s/Check:%s],Invalid data size = %" PRIu64
                 ",DownFailedNum=%d,DownFailedMaxNum=%d",
                 kCheckMD5Name, file.m_strFileName.c_str(), kCheckFailedText,
                 file.m_fileKey.GetText(), pFile->GetComputedMD5().c_str(), nBadBytes,
                 int(nFailed + 1), int(kMaxFailedChecks));
    } catch (const std::exception&) {
        WriteLog("%s,异常错误", kCheckMD5Name);
        // Any exception during the check ends the torrent as check-failed.
        GiveUp(pTorrent, record);
    }
}

void TzkCheck::Passed(const TorrentPtr& pTorrent, GP2PDownFile& record) {
    record.SetCheckStatus(kVerified);
    record.SetCompleteFlag(2);
    const std::string& strName = pTorrent->GetFileName();
    WriteLog("%s,[First]FileName:[%s ] is DOWNLOADED_FINISHED", kCheckMD5Name, strName.c_str());
    const TzkTorrent_Status& status = pTorrent->GetStatus();
    pTorrent->PostCheckVerdict(TORRENT_VERIFIED);
    // Runs after the verdict has been posted.
    m_pManager->DownFinishTorrentIncrement();
    // The tracker is optional; without it, only the manager's count is updated.
    if (m_pTracker != nullptr) {
        // The tracker learns of the complete file at once, not at the next periodic update.
        m_pTracker->UpdatePeerFile(m_pManager->GetUploadedTotal(), m_pManager->GetReceivedBytes());
    }
    WriteLog("%s,FileName:[%s],info=[%s],P2PDownProcess=%s%s,P2pDownSize=%" PRIu64
             ",HttpDownSize=%" PRIu64,
             kCheckMD5Name, strName.c_str(), "MD5 Check Succeed.",
             status.GetPeerShareText().c_str(), "%", status.GetPeerBytes(), status.GetHttpBytes());
}

void TzkCheck::GiveUp(const TorrentPtr& pTorrent, GP2PDownFile& record) {
    // The record and the torrent both end as failed; once that verdict is posted, IsWaiting no
    // longer counts the file.
    record.SetCheckStatus(kCheckFailed);
    pTorrent->PostCheckVerdict(TORRENT_CHECK_FAILED);
}

void TzkCheck::Abandon(GP2PDownFile& record, const std::string& strFileName) {
    // No verdict is posted, so the file can be checked again in a later run.
    record.SetCheckStatus(kNotChecked);
    WriteLog("%s,info=FileName:[%s],check stopped: the engine stops", kCheckMD5Name,
             strFileName.c_str());
}

uint32_t TzkCheck::FailedChecks(const TorrentPtr& pTorrent) const {
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_failedChecks.find(pTorrent->GetFileId());
    // An entry left by an earlier torrent object with the same file id does not match the live
    // pointer, so a torrent added anew starts at 0 failed checks.
    return it == m_failedChecks.end() || it->second.m_pTorrent.lock() != pTorrent
               ? 0
               : it->second.m_nCount;
}

void TzkCheck::SetFailedChecks(const TorrentPtr& pTorrent, uint32_t nCount) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Overwrites any older entry for the id and binds it to this torrent instance.
    m_failedChecks[pTorrent->GetFileId()] = FailureCount{pTorrent, nCount};
}

uint32_t TzkCheck::GetFailedCheckCount(const std::string& strFileId) const {
    // An id with no torrent reads as 0 failed checks.
    const TorrentPtr pTorrent = m_pManager->FindTorrent(strFileId);
    return pTorrent ? FailedChecks(pTorrent) : 0;
}

} // namespace CPEER
} // namespace TZK
