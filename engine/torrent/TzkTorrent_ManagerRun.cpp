// The torrent manager's run step: NAT check, tracker duties, pause, the creation of queued files
// and one step of every torrent; and what the host status poll reads of the torrents.
#include "torrent/TzkTorrent_Manager.h"

#include "config/TzkLoadConfig.h"
#include "core/TzkExceptions.h"
#include "core/TzkLog.h"
#include "http/TzkHttpTaskQueue.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

// The wait between NAT retries while the type is still unknown, measured in NowMs milliseconds.
constexpr uint64_t kNatRetryMs = 30000;
// How long one run step may spend making queued download files.
constexpr uint64_t kCreateBudgetMs = 10;

TzkLoadConfig* Config() {
    return TzkLoadConfig::Instance();
}

// "More than N seconds have passed", on a clock of one-second resolution.
bool SecondsPassed(uint64_t nNowMs, uint64_t nStampMs, uint64_t nSeconds) {
    // Whole seconds are compared. With nSeconds 4, stamps of 1999 ms and 6000 ms give 6 - 1 = 5 >
    // 4, which is true after only 4.001 s of real time.
    return nNowMs / 1000 - nStampMs / 1000 > nSeconds;
}

} // namespace

uint64_t TzkTorrent_Manager::NowMs() const {
    // An injected clock wins, so every interval of the run step follows it.
    if (m_clock) {
        return m_clock();
    }
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

TzkTrackerLink& TzkTorrent_Manager::Tracker() {
    TzkTrackerLink* pTracker = m_pTracker.load();
    // Without a tracker client, the manager's own TzkNoTrackerLink stands in, so callers get a
    // reference and no null check is needed.
    return pTracker != nullptr ? *pTracker : m_noTracker;
}

TZK::P2P::GP2PClientPeerMng* TzkTorrent_Manager::PeerMng() const {
    TZK::P2P::GP2PClientPeerMng* pPeerMng = m_pPeerMng.load();
    // The process-wide registry is cached on first use; a later SetPeerMng replaces it for later
    // calls only.
    if (pPeerMng == nullptr) {
        pPeerMng = TZK::P2P::GP2PClientPeerMng::Instance();
        m_pPeerMng.store(pPeerMng);
    }
    return pPeerMng;
}

// The context holds lambdas that capture this manager, so torrents must not be stepped after it is
// gone. The given clock is turned into seconds for the torrents, so 12345 ms gives 12; without
// one, the context clock is left unset.
void TzkTorrent_Manager::SetupTorrent(const TorrentPtr& pTorrent) {
    TzkTorrentContext context;
    context.m_pFileMng = FileMng();
    context.m_pDownFileMng = DownFileMng();
    context.m_pPeerMng = PeerMng();
    context.m_pTracker = &Tracker();
    context.m_pPeerLink = m_pPeerLink.load();
    context.m_natType = [this] { return GetNatType(); };
    context.m_onWriteFailed = [this](TzkTorrent& torrent, int nError, uint64_t nBytes) {
        OnWriteFailed(torrent, nError, nBytes);
    };
    if (m_clock) {
        context.m_clock = [clock = m_clock] { return clock() / 1000; };
    }
    const TzkLoadConfig* pConfig = Config();
    context.m_settings = TzkTorrentSettings::FromConfig(*pConfig);
    pTorrent->SetContext(context);
    pTorrent->GetInfo().SetFtpList(pConfig->m_vecFtpSeedUrl);

    const std::vector<std::string> urls = pConfig->GetSeedUrls(pTorrent->GetFileId());
    if (urls.empty()) {
        // A file made anew (damaged, moved) is named once.
        const std::string strLine = "FileId(MD5):" + pTorrent->GetFileId() + "\n";
        // Lines are matched as text under the lock, so one file id appears once however many
        // torrents are made for it.
        std::lock_guard<std::mutex> guard(m_noHttpLock);
        if (m_strNoHttpSource.find(strLine) == std::string::npos) {
            m_strNoHttpSource += strLine;
        }
        return;
    }
    pTorrent->SetHttpUrlList(urls);
}

std::string TzkTorrent_Manager::GetNoHttpSourceText() const {
    std::lock_guard<std::mutex> guard(m_noHttpLock);
    return m_strNoHttpSource;
}

void TzkTorrent_Manager::Run() {
    // After a failed start step nothing is created on a disk that cannot hold the download.
    if (GetInitState() != MNG_INITIALISED) {
        return;
    }
    // Each step does one of three things: starts the NAT check, handles its failure, or runs
    // MainStep. The step that starts the check and the step that logs its failure do no other
    // work.
    switch (m_nNatCheckState.load()) {
    case NAT_CHECK_NOT_STARTED:
        CheckNatType(true);
        break;
    case NAT_CHECK_RUNNING:
        CheckNatTypeing();
        MainStep();
        break;
    case NAT_CHECK_FAILED:
        // A failed check is logged once and then treated as done, so later steps run MainStep
        // without a NAT type.
        m_nNatCheckState.store(NAT_CHECK_DONE);
        WriteLog("%s error=Nat Check Failed.", "TZK::CPEER::TzkTorrent_Manager::CheckNatFailed");
        break;
    default:
        MainStep();
        break;
    }
}

// Skipped in HTTP-only mode or when the type is known, and needs two NAT servers from the
// configuration. The start time is stamped before trying, so a failed start also waits 30 s for
// MainStep's next retry.
void TzkTorrent_Manager::CheckNatType(bool bFirst) {
    static const char* const kName = "TZK::CPEER::TzkTorrent_Manager::CheckNatType";
    const TzkLoadConfig* pConfig = Config();
    if (pConfig->m_nP2pHttpMixedDownMode == DOWN_MODE_HTTP_ONLY || GetNatType() != 0) {
        return;
    }
    m_nNatCheckStartMs = NowMs();
    const std::vector<TzkServerAddress>& servers = pConfig->m_vecNatServer;
    bool bStarted = false;
    if (servers.size() < 2) {
        WriteLog("%s error=NAT error.NAT Count[%d] Server < 2", kName,
                 static_cast<int>(servers.size()));
    } else if (!Tracker().StartNatDetection(servers[0], servers[1])) {
        WriteLog("%s error=client address error.", kName);
    } else {
        bStarted = true;
    }
    if (bFirst) {
        // A check that cannot start is over: the engine downloads without a known NAT type and
        // tries again every 30 seconds instead of holding back every torrent.
        m_nNatCheckState.store(bStarted ? NAT_CHECK_RUNNING : NAT_CHECK_DONE);
    }
}

// Timeouts are counted in whole seconds, and a type that has arrived ends nothing here. With the
// defaults of 5 s and 3 failures, the first two timeouts reset the state and throw out of Run,
// skipping that step's MainStep, and the next step starts a new check. The third timeout marks the
// check failed.
void TzkTorrent_Manager::CheckNatTypeing() {
    if (!SecondsPassed(NowMs(), m_nNatCheckStartMs, GetNatCheckTimeout()) || GetNatType() != 0) {
        return;
    }
    ++m_nNatCheckFailures;
    if (m_nNatCheckFailures < GetNatCheckFailMaxNum()) {
        WriteLog("%s --Check Timeout", "TZK::CPEER::TzkTorrent_Manager::CheckNatTypeing");
        m_nNatCheckState.store(NAT_CHECK_NOT_STARTED);
        throw nat_check_timeout("The NAT Check is timeout!");
    }
    m_nNatCheckState.store(NAT_CHECK_FAILED);
}

// Runs on the detector's thread; the NAT type and check state are atomics, so the run thread sees
// them without a lock.
void TzkTorrent_Manager::CallBackNatType(void* pManager, uint16_t nNatType) {
    auto* pThis = static_cast<TzkTorrent_Manager*>(pManager);
    if (pThis == nullptr) {
        WriteLog("%s , pTorrentMng is null.", "TZK::CPEER::TzkTorrent_Manager::CallBackNatType");
        return;
    }
    pThis->SetNatType(nNatType);
}

void TzkTorrent_Manager::SetNatType(uint16_t nNatType) {
    m_nNatType.store(nNatType);
    // Type 0 counts as unknown: it ends the check without registering with the trackers.
    if (nNatType != 0) {
        Tracker().RegisterToAllTracker();
        Tracker().RegisterToAllTracker();
    }
    m_nNatCheckState.store(NAT_CHECK_DONE);
}

void TzkTorrent_Manager::MainStep() {
    // Queued files are made while the step has time for them: one file a step held a package
    // of many small files to about a hundred files a second.
    const uint64_t nCreateUntil = NowMs() + kCreateBudgetMs;
    // At least one queued file is made per step, even past the budget. For example, files taking 4
    // ms each give three per step, and the loop stops after the third at 12 ms.
    while (TorrentPtr pTorrent = TakeQueued()) {
        CreateDownFile(pTorrent);
        if (NowMs() >= nCreateUntil) {
            break;
        }
    }
    // While the type is unknown, a new detection is tried every 30 s without changing the check
    // state.
    if (GetNatType() == 0 && NowMs() - m_nNatCheckStartMs > kNatRetryMs) {
        CheckNatType(false);
    }
    AliveRequest();
    AliveResponse();
    UpdatePeerFile();
    HolePunchingPass();
    // Pause sets m_bPauseSent to false, so the withdrawal of requests runs on exactly one step
    // after each Pause.
    if (IsPaused() && !m_bPauseSent.load()) {
        ProcessPauseData();
        m_bPauseSent.store(true);
    }
    // Torrents are walked even while paused, with bActive false, so check verdicts and allocated
    // lengths still reach their status.
    TorrentPass(!IsPaused());
}

void TzkTorrent_Manager::AliveRequest() {
    const uint64_t nNow = NowMs();
    // The stamp moves on even when sending fails, so a failed alive waits a full interval before
    // the next try.
    if (!SecondsPassed(nNow, m_nLastAliveMs, GetAliveInterval())) {
        return;
    }
    if (Tracker().SendAlive()) {
        m_nAliveSentMs = nNow;
        m_bAlivePending = true;
    }
    m_nLastAliveMs = nNow;
}

void TzkTorrent_Manager::AliveResponse() {
    const uint64_t nNow = NowMs();
    // While an alive answer is pending, responses are checked once per response interval.
    if (!m_bAlivePending || !SecondsPassed(nNow, m_nAliveSentMs, GetAliveResInterval())) {
        return;
    }
    Tracker().CheckAliveResponses();
    m_nAliveSentMs = nNow;
}

void TzkTorrent_Manager::UpdatePeerFile() {
    const uint64_t nNow = NowMs();
    // Peer file updates wait for a known NAT type and carry the uploaded and received totals.
    if (GetNatType() == 0 ||
        !SecondsPassed(nNow, m_nLastPeerFileUpdateMs, GetUpdatePeerFileInterval())) {
        return;
    }
    Tracker().UpdatePeerFile(GetUploadedTotal(), GetReceivedBytes());
    m_nLastPeerFileUpdateMs = nNow;
}

void TzkTorrent_Manager::HolePunchingPass() {
    const uint64_t nNow = NowMs();
    TzkPeerLink* pPeerLink = m_pPeerLink.load();
    // Once everything is downloaded, no hole punching is started. The stamp moves even without a
    // peer link, so a link set later is used from the next interval.
    if (IsAllDownloaded() || !SecondsPassed(nNow, m_nLastHolePassMs, GetHoleInterval())) {
        return;
    }
    m_nLastHolePassMs = nNow;
    if (pPeerLink == nullptr) {
        return;
    }
    // Peers whose runs are used up leave the registry when their last run fails.
    TZK::P2P::GP2PClientPeerMng* pPeers = PeerMng();
    const TZK::P2P::GP2PClientPeerMng::PeerPtr pSelf = pPeers->GetSelfPeer();
    for (const auto& pPeer : pPeers->GetAllPeers()) {
        const uint16_t nState = pPeer->GetConnectState();
        // This engine itself and peers already reaching, connected or direct are skipped; every
        // other known peer gets a connect-and-hole attempt on each pass.
        if ((pSelf && pPeer->GetPeerId() == pSelf->GetPeerId()) ||
            nState == TZK::P2P::PEER_STATE_REACHING || nState == TZK::P2P::PEER_STATE_CONNECTED ||
            nState == TZK::P2P::PEER_STATE_DIRECT) {
            continue;
        }
        pPeerLink->ConnectAndHole(pPeer->GetPeerId());
    }
}

void TzkTorrent_Manager::TorrentPass(bool bActive) {
    size_t nVerified = 0;
    bool bChecked = false;
    const std::vector<TorrentPtr> torrents = GetTorrents();
    for (const TorrentPtr& pTorrent : torrents) {
        // Also while paused: the host learns that a file is verified whatever the pause.
        bChecked = pTorrent->ApplyCheckVerdict() || bChecked;
        TZK::P2P::GP2PFileMng::FilePtr pFile;
        if (FileMng()->FindP2PFile(pTorrent->GetFileDescription().m_fileKey, pFile)) {
            // A file whose background creation failed turns its torrent to TORRENT_CREATE_FAILED;
            // otherwise the allocated length shown follows the file.
            if (pFile->GetCreateStatus() == TZK::P2P::P2PFILE_CREATE_ERROR) {
                pTorrent->GetStatus().SetState(TORRENT_CREATE_FAILED);
            } else {
                pTorrent->GetStatus().SetAllocatedLength(pFile->GetAllocatedLength());
            }
        }
        if (bActive) {
            RefreshSpeeds(*pTorrent, false);
            if (!pTorrent->IsStopped()) {
                try {
                    pTorrent->Status();
                } catch (const std::exception& e) {
                    // One torrent's failure does not hold back the others.
                    WriteLog("%s error=%s,FileId=%s", "TZK::CPEER::TzkTorrent::Status", e.what(),
                             pTorrent->GetFileId().c_str());
                }
            }
        }
        if (pTorrent->GetStatus().GetState() == TORRENT_VERIFIED) {
            ++nVerified;
        }
    }
    // The all-downloaded flag is set once, when every torrent is verified, and the whole total
    // size is then added to the downloaded total. For example, 3 of 3 verified with a 2 GiB total
    // adds 2 GiB once. An empty table never counts as downloaded.
    if (!IsAllDownloaded() && !torrents.empty() && nVerified == torrents.size()) {
        AddDownloadedTotalSize(static_cast<int64_t>(GetTotalSize()));
        m_bAllDownloaded.store(true);
    }
    // The hook runs after the loop, so the host hears of every verdict of this step at once.
    if (bChecked && m_pfnChecked) {
        m_pfnChecked();
    }
}

// A paused manager or a paused torrent shows every speed as 0. Otherwise the network peer's
// counters for the file are used, and without them per-file meters sample the verified peer and
// HTTP bytes. A verified torrent shows only the network figure.
void TzkTorrent_Manager::RefreshSpeeds(TzkTorrent& torrent, bool bPaused) {
    TzkTorrent_Status& status = torrent.GetStatus();
    const int32_t nState = status.GetState();
    if (bPaused || nState == TORRENT_PAUSED) {
        status.SetSpeeds(0, 0, 0, 0);
        return;
    }
    TzkFileSpeeds speeds;
    TzkPeerLink* pPeerLink = m_pPeerLink.load();
    if (pPeerLink == nullptr ||
        !pPeerLink->GetFileSpeeds(torrent.GetFileDescription().m_fileKey, speeds)) {
        // Without the network peer's counters the verified bytes tell the rate.
        SpeedMeters& meters = m_speedMeters[torrent.GetFileId()];
        const uint64_t nNow = NowMs();
        speeds.m_nPeers = meters.m_peers.Sample(status.GetPeerBytes(), nNow);
        speeds.m_nHttp = meters.m_http.Sample(status.GetHttpBytes(), nNow);
    }
    if (nState == TORRENT_VERIFIED) {
        status.SetSpeeds(0, 0, 0, speeds.m_nNetwork);
        return;
    }
    status.SetSpeeds(speeds.m_nPeers + speeds.m_nHttp, speeds.m_nPeers, speeds.m_nHttp,
                     speeds.m_nNetwork);
}

void TzkTorrent_Manager::OnWriteFailed(TzkTorrent& torrent, int nError, uint64_t nBytes) {
    static const char* const kName = "TZK::CPEER::TzkTorrent_Manager::OnWriteFailed";
    // The lost bytes come off the downloaded total first, whatever the error: a 256 KiB piece that
    // failed to write lowers it by 262144. Only a full-disk failure while running pauses and sends
    // the event; later ones find the pause already set. Other error codes change nothing but the
    // total.
    AddDownloadedTotalSize(-static_cast<int64_t>(nBytes));
    switch (nError) {
    case ENOSPC:
    case EDQUOT:
        // Fetching on would only lose the next pieces too; the user frees space and resumes.
        if (!IsPaused()) {
            WriteLog("%s , the disk of [%s] is full: the download pauses", kName,
                     torrent.GetFolder().c_str());
            Pause();
            SendInitStateEvent(MNG_NO_DISK_SPACE);
        }
        break;
    case EROFS:
    case EACCES:
    case EPERM:
        WriteLog("%s , the folder [%s] cannot be written (%s): FileName=%s", kName,
                 torrent.GetFolder().c_str(), std::strerror(nError), torrent.GetFileName().c_str());
        // Only this torrent's state changes; the download as a whole is not paused.
        torrent.GetStatus().SetState(TORRENT_PATH_ERROR);
        break;
    default:
        break;
    }
}

void TzkTorrent_Manager::Pause() {
    // Only flags are set here; the run step does the withdrawal, and the atomics let another
    // thread call this.
    m_bPaused.store(true);
    m_bPauseSent.store(false);
}

void TzkTorrent_Manager::Resume() {
    // A second Resume does nothing, since the flag is already clear.
    if (!m_bPaused.load()) {
        return;
    }
    ProcessResumeData();
    m_bPaused.store(false);
}

void TzkTorrent_Manager::ProcessPauseData() {
    // Peers are told to stop, every open request is withdrawn, and every torrent's speeds drop to
    // 0.
    ClearRequestFilePiece();
    for (const TorrentPtr& pTorrent : GetTorrents()) {
        RefreshSpeeds(*pTorrent, true);
    }
}

void TzkTorrent_Manager::ProcessResumeData() {
    if (TzkPeerLink* pPeerLink = m_pPeerLink.load()) {
        pPeerLink->SendResumeRequests();
    }
}

void TzkTorrent_Manager::ClearRequestFilePiece() {
    if (TzkPeerLink* pPeerLink = m_pPeerLink.load()) {
        pPeerLink->SendPauseRequests();
    }
    // Each download record gives up all its open requests; WithdrawRequests cancels the queued
    // HTTP ones and records an outcome per source.
    for (const auto& pDownFile : DownFileMng()->GetDownFileList()) {
        WithdrawRequests(pDownFile->GetFileKey().GetText(), pDownFile->ClearAllReqPieces(),
                         *pDownFile);
    }
}

void TzkTorrent_Manager::ProcessPauseByOtherPeer(const TZK::CORE::TzkDigest& peerId) {
    // The requests of every file are scanned, since one peer can serve several files.
    for (const auto& pDownFile : DownFileMng()->GetDownFileList()) {
        WithdrawRequests(pDownFile->GetFileKey().GetText(), pDownFile->ClearPeerReqPieces(peerId),
                         *pDownFile);
    }
}

void TzkTorrent_Manager::WithdrawRequests(const std::string& strFileId,
                                          const std::vector<TZK::P2P::GP2PPieceRequest>& withdrawn,
                                          const TZK::P2P::GP2PDownFile& downFile) {
    // Requests carrying the download's own id are withdrawn from the HTTP task queue by request
    // id, all in one call. Each withdrawn request is then recorded as paused against its source:
    // the HTTP source for own requests, the peer's reachable address otherwise. Requests of peers
    // that are no longer registered go unrecorded.
    if (withdrawn.empty()) {
        return;
    }
    std::vector<uint64_t> queued;
    for (const TZK::P2P::GP2PPieceRequest& request : withdrawn) {
        if (request.m_PeerId == downFile.GetSelfId()) {
            queued.push_back(request.m_nRequestId);
        }
    }
    TZK::NETWORK::TzkHttpTaskQueue::Instance()->Withdraw(queued);
    const TorrentPtr pTorrent = FindTorrent(strFileId);
    for (const TZK::P2P::GP2PPieceRequest& request : withdrawn) {
        if (!pTorrent) {
            WriteLog("%s , pTorrent is null,FileId=%s , PieceIndex=%u",
                     "TZK::CPEER::TzkTorrentMngBase::ClearRequestFilePiece", strFileId.c_str(),
                     request.m_nPieceIndex);
            continue;
        }
        TZK::NETWORK::TzkNetAddress source = TzkTorrent_Status::HttpSource();
        TZK::P2P::GP2PClientPeerMng::PeerPtr pPeer;
        if (request.m_PeerId != downFile.GetSelfId()) {
            if (!PeerMng()->FindClientPeer(request.m_PeerId, pPeer)) {
                continue;
            }
            source = pPeer->GetReachableAddress();
        }
        pTorrent->GetStatus().RecordOutcome(source, OUTCOME_PAUSED);
    }
}

void TzkTorrent_Manager::DropPausedPiece(const std::string& strFileId, uint32_t nPieceIndex,
                                         int32_t nChannel, uint64_t nLength, uint64_t nRequestId) {
    TzkFileId key;
    key.Set(strFileId.c_str());
    TZK::P2P::GP2PDownFileMng::DownFilePtr pDownFile;
    // The piece is released only when the file still has a download record, but the counted bytes
    // are reduced even when it has none.
    if (DownFileMng()->GetDownFile(key, pDownFile)) {
        pDownFile->ReleasePiece(nPieceIndex, nRequestId);
    }
    ReduceDownfailedPieceSize(nChannel, nLength);
}

void TzkTorrent_Manager::OnPeerRegisterResult(bool bResult) {
    for (const TorrentPtr& pTorrent : GetTorrents()) {
        // Only torrents that are currently registering take the answer; the others are left as
        // they are.
        if (pTorrent->GetStatus().GetState() == TORRENT_REGISTERING) {
            pTorrent->SetRegisterResult(bResult);
        }
    }
}

TzkTorrentOverview TzkTorrent_Manager::GetOverview() const {
    TzkTorrentOverview overview;
    // Works on a copy of the table, so the poll does not hold the table lock while reading states.
    // With no torrents, both all-flags stay false, and one torrent that is not verified clears
    // m_bAllVerified. Speeds are summed per torrent, while the sizes come from the manager totals.
    const std::vector<TorrentPtr> torrents = GetTorrents();
    overview.m_nTorrents = torrents.size();
    overview.m_bAllDownloaded = !torrents.empty();
    overview.m_bAllVerified = !torrents.empty();
    for (const TorrentPtr& pTorrent : torrents) {
        const TzkTorrent_Status& status = pTorrent->GetStatus();
        const int32_t nState = status.GetState();
        overview.m_bCreationFailed = overview.m_bCreationFailed || IsCreationFailedState(nState);
        overview.m_bFailed = overview.m_bFailed || nState == TORRENT_CHECK_FAILED;
        overview.m_bAllDownloaded = overview.m_bAllDownloaded && IsDownloadedState(nState);
        overview.m_bAllVerified = overview.m_bAllVerified && nState == TORRENT_VERIFIED;
        overview.m_nDownloadSpeed += status.GetTotalSpeed();
    }
    overview.m_bPaused = IsPaused();
    overview.m_nTotalSize = GetTotalSize();
    overview.m_nDownloadedSize = GetDownloadedSize();
    return overview;
}

} // namespace CPEER
} // namespace TZK
