// The torrent's state machine: the step dispatch, the tracker phase (finding a tracker, asking it
// for peers, registering), and pausing, resuming and starting again.
#include "torrent/TzkTorrent.h"

#include "core/TzkExceptions.h"
#include "core/TzkLog.h"
#include "net/messages/TzkPeerFileRequestMsg.h"
#include "net/messages/TzkPeerInfoRequestMsg.h"

#include <chrono>
#include <strings.h>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

// After three piece-map passes run at once, the fourth and fifth wait at least this many seconds
// after the previous pass.
constexpr uint64_t kShortPieceMapSeconds = 4;
// Seconds without a registered tracker connection before CheckTrackerConnection reconnects or
// restarts the tracker phase.
constexpr uint64_t kTrackerSilenceSeconds = 20;
// Slack added to m_nConnTrackerTimeout before Connecting abandons the attempt and starts the
// tracker phase over.
constexpr uint64_t kConnectGraceSeconds = 2;

// Only the id and the name are set; size, piece count and the rest keep their defaults.
TzkFileDescription NamedFile(const std::string& strFileId, const std::string& strFileName) {
    TzkFileDescription file;
    file.m_fileKey.Set(strFileId.c_str());
    file.m_strFileName = strFileName;
    return file;
}

// Connected and direct peers can be sent requests; a peer still being reached cannot.
bool IsPeerConnected(uint16_t nState) {
    return nState == TZK::P2P::PEER_STATE_CONNECTED || nState == TZK::P2P::PEER_STATE_DIRECT;
}

} // namespace

// The status starts with the file's name, size and piece count.
TzkTorrent::TzkTorrent(const TzkFileDescription& file, const std::string& strRelativeDir)
    : m_info(file), m_strFileId(file.m_fileKey.GetText()), m_strRelativeDir(strRelativeDir) {
    m_status.SetName(file.m_strFileName);
    m_status.SetFileInfo(static_cast<uint64_t>(file.m_nFileSize), file.m_nPieceCount);
}

// For a torrent known only by id and name; its relative folder is empty.
TzkTorrent::TzkTorrent(const std::string& strFileId, const std::string& strFileName)
    : TzkTorrent(NamedFile(strFileId, strFileName), std::string()) {}

std::string TzkTorrent::GetFolder() const {
    std::lock_guard<std::mutex> guard(m_folderLock);
    return m_strFolder;
}

void TzkTorrent::SetFolder(const std::string& strFolder) {
    std::lock_guard<std::mutex> guard(m_folderLock);
    m_strFolder = strFolder;
}

// The folder is read under m_folderLock also while the final path is built from it.
std::string TzkTorrent::GetFinalPath() const {
    std::lock_guard<std::mutex> guard(m_folderLock);
    return TzkLocalFile::FinalPath(m_strFolder, GetFileName());
}

void TzkTorrent::SetContext(const TzkTorrentContext& context) {
    m_context = context;
}

void TzkTorrent::SetHttpUrlList(const std::vector<std::string>& urls) {
    m_httpDown.SetHttpUrlList(urls);
}

// Without a tracker link in the context, every call goes to m_noTracker, so callers never test for
// null.
TzkTrackerLink& TzkTorrent::Tracker() const {
    return m_context.m_pTracker != nullptr ? *m_context.m_pTracker : m_noTracker;
}

// 0 when no NAT probe is set; RegisterPeerInfo treats 0 as no NAT type and skips registration.
uint16_t TzkTorrent::NatType() const {
    return m_context.m_natType ? m_context.m_natType() : 0;
}

// When the context supplies a clock it replaces steady-clock seconds for every timeout of the
// torrent.
uint64_t TzkTorrent::Now() const {
    if (m_context.m_clock) {
        return m_context.m_clock();
    }
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The tracker phase must not undo a check: CHECKING and VERIFIED are kept, every other state is
// overwritten.
void TzkTorrent::SetStateUnlessDone(int32_t nState) {
    const int32_t nCurrent = m_status.GetState();
    if (nCurrent != TORRENT_CHECKING && nCurrent != TORRENT_VERIFIED) {
        m_status.SetState(nState);
    }
}

void TzkTorrent::LogStop(const char* szReason) {
    // The state is left as it is, so another Status call on an error state logs again.
    m_bStopped.store(true);
    WriteLog("%s error=%s", "TZK::CPEER::TzkTorrent::Status", szReason);
}

// One step of the state machine, run by the run thread; each case does a bounded piece of work and
// may set the state that the next step dispatches on.
void TzkTorrent::Status() {
    switch (m_status.GetState()) {
    case TORRENT_WAIT_START:
        // HTTP-only mode skips the tracker phase entirely.
        m_status.SetState(m_context.m_settings.m_nMixedDownMode == DOWN_MODE_HTTP_ONLY
                              ? TORRENT_HTTP_DOWNLOAD
                              : TORRENT_CONNECT_TRACKER);
        break;
    case TORRENT_CREATE_FAILED:
        LogStop("create file failed.");
        break;
    case TORRENT_LOAD_FAILED:
        LogStop("Load file failed.");
        break;
    case TORRENT_PATH_ERROR:
        LogStop("file path error.");
        break;
    case TORRENT_NO_DISK_SPACE:
        LogStop("space not enough.");
        break;
    case TORRENT_OTHER_ERROR:
        LogStop("other error.");
        break;
    case TORRENT_CHECK_FAILED:
        LogStop("Down Failed,Stop Download.");
        break;
    case TORRENT_HTTP_DOWNLOAD:
        HttpDownload();
        break;
    case TORRENT_CONNECT_TRACKER:
        ConnTracker_Normal();
        break;
    case TORRENT_CONNECTING_TRACKER:
        Connecting();
        break;
    case TORRENT_TRACKER_CONNECTED:
        RequestPeers(false);
        break;
    case TORRENT_TRACKER_FAILED:
        // A tracker failure is counted on the link, then the torrent goes on with the sources it
        // knows, or to VERIFIED when it is finished.
        Tracker().CountConnectFailure();
        m_status.SetState(IsFinished() ? TORRENT_VERIFIED : TORRENT_DOWNLOADING);
        break;
    case TORRENT_REGISTER:
        RegisterPeerInfo();
        break;
    case TORRENT_REGISTERING:
        RegisterPeerInfoing();
        break;
    case TORRENT_REGISTER_FAILED:
        RegisterPeerInfoFailed();
        break;
    case TORRENT_REQUEST_PEERS:
        RequestPeers(false);
        break;
    case TORRENT_WAIT_PEERS:
        WaitForPeers();
        break;
    case TORRENT_REQUEST_PEERS_FAILED:
        RequestPeerListFailed();
        break;
    case TORRENT_PEER_HOLES:
        PeerHoles();
        break;
    case TORRENT_DOWNLOADING:
        DownloadStep();
        break;
    case TORRENT_DOWNLOADED:
        Downloaded();
        break;
    case TORRENT_VERIFIED:
        FinishedStep();
        break;
    default:
        break;
    }
}

// The connect time is taken first, so Connecting measures its timeout from this attempt.
void TzkTorrent::ConnTracker_Normal() {
    const uint32_t nTimeout = m_context.m_settings.m_nConnTrackerTimeout;
    TzkTrackerLink& tracker = Tracker();
    uint16_t nConnState = 0;
    m_nConnectTime = Now();
    m_status.SetState(TORRENT_CONNECTING_TRACKER);
    // A link with an existing but unregistered connection retries it; a registered connection, or
    // none, gets a fresh Connect.
    if (tracker.GetCurrentConnState(nConnState) && nConnState != TRACKER_CONN_REGISTERED) {
        tracker.ConnectRetry(nTimeout);
        return;
    }
    // Either exception means no tracker can be reached now; the next step counts the failure and
    // moves on.
    try {
        tracker.Connect(nTimeout);
    } catch (const tracker_address_null&) {
        m_status.SetState(TORRENT_TRACKER_FAILED);
    } catch (const tracker_conn_failed&) {
        m_status.SetState(TORRENT_TRACKER_FAILED);
    }
}

void TzkTorrent::Connecting() {
    uint16_t nConnState = 0;
    // After timeout plus 2 seconds (12 for a timeout of 10) the fixed tracker is cleared and
    // ConnTracker_Normal runs again on the next step.
    if (Elapsed(m_nConnectTime,
                m_context.m_settings.m_nConnTrackerTimeout + kConnectGraceSeconds)) {
        Tracker().ClearFixedTracker();
        m_status.SetState(TORRENT_CONNECT_TRACKER);
    } else if (Tracker().GetCurrentConnState(nConnState) && nConnState == TRACKER_CONN_REGISTERED) {
        m_status.SetState(TORRENT_TRACKER_CONNECTED);
    }
    // Known peers and mirrors keep delivering while the tracker is being reached.
    if (!IsFinished()) {
        DownloadStep();
    }
}

// With bIntervalTest a caller asks at most once per m_nRequestPeersInterval; the state dispatch
// passes false and always asks.
void TzkTorrent::RequestPeers(bool bIntervalTest) {
    if (bIntervalTest &&
        !Elapsed(m_nLastPeerRequest, m_context.m_settings.m_nRequestPeersInterval)) {
        return;
    }
    Tracker().SendPeersRequest(GetFileDescription().m_fileKey,
                               static_cast<uint16_t>(m_context.m_settings.m_nReqPeerCount),
                               NatType());
    // This time starts the m_nReqPeerTimeout wait of WaitForPeers.
    m_nLastPeerRequest = Now();
    m_status.SetState(TORRENT_WAIT_PEERS);
    m_status.CountTrackerPeersRequest();
}

void TzkTorrent::WaitForPeers() {
    // A missing answer becomes a failure, but the step still downloads from the sources already
    // known.
    if (Elapsed(m_nLastPeerRequest, m_context.m_settings.m_nReqPeerTimeout)) {
        m_status.SetState(TORRENT_REQUEST_PEERS_FAILED);
    }
    DownloadStep();
}

void TzkTorrent::RequestPeerListFailed() {
    const uint32_t nLimit = m_context.m_settings.m_nReqPeerFailMaxNum;
    // With a limit of 3, failures one to three retry and the fourth in a row resets the count and
    // moves to the next tracker or to downloading.
    if (m_nPeerRequestFailures < nLimit) {
        WriteLog("%s | Request peer list failed,continue reset.ReqFailNum=%u,ReqMaxNum=%u",
                 "TZK::CPEER::TzkTorrent::RequestPeerListFailed", m_nPeerRequestFailures, nLimit);
        ++m_nPeerRequestFailures;
        m_status.SetState(TORRENT_REQUEST_PEERS);
        return;
    }
    m_nPeerRequestFailures = 0;
    // Once every tracker has been tried, downloading goes on with known sources, unless the
    // torrent is checking or verified.
    if (!Tracker().HasTriedAllTrackers()) {
        WriteLog("%s info=Reset：Connect Tracker and Request peers.",
                 "TZK::CPEER::TzkTorrent::RequestPeerListFailed");
        m_status.SetState(TORRENT_CONNECT_TRACKER);
    } else {
        SetStateUnlessDone(TORRENT_DOWNLOADING);
    }
}

void TzkTorrent::RegisterPeerInfo() {
    const uint16_t nNatType = NatType();
    // Without a NAT type the torrent registers nothing and goes straight to downloading.
    if (nNatType == 0) {
        m_status.SetState(TORRENT_DOWNLOADING);
        return;
    }
    std::vector<TzkFileId> files;
    if (m_context.m_pDownFileMng != nullptr) {
        // Every managed file with at least one piece present is registered, not only this
        // torrent's.
        for (const auto& pDownFile : m_context.m_pDownFileMng->GetDownFileList()) {
            if (pDownFile->GetPresentCount() > 0) {
                files.push_back(pDownFile->GetFileKey());
            }
        }
    }
    uint16_t nConnState = 0;
    // Registration needs a connection state, at least one file and an accepted request; otherwise
    // it is skipped.
    if (Tracker().GetCurrentConnState(nConnState) && !files.empty() &&
        Tracker().RegisterPeerFiles(files, nNatType)) {
        // SetRegisterResult, called from the tracker's answer, ends the wait in
        // RegisterPeerInfoing.
        m_bRegisterResult.store(false);
        m_nLastRegister = Now();
        m_status.SetState(TORRENT_REGISTERING);
        return;
    }
    if (IsFinished()) {
        m_status.SetState(TORRENT_VERIFIED);
    } else {
        m_status.SetState(m_status.GetState() == TORRENT_TRACKER_FAILED ? TORRENT_DOWNLOADING
                                                                        : TORRENT_REQUEST_PEERS);
    }
}

void TzkTorrent::RegisterPeerInfoing() {
    // On timeout the retry counting of RegisterPeerInfoFailed takes over, and m_nLastRegister is
    // renewed.
    if (Elapsed(m_nLastRegister, m_context.m_settings.m_nRegPeerInfoTimeout)) {
        m_status.SetState(TORRENT_REGISTER_FAILED);
        m_nLastRegister = Now();
        WriteLog("%s,error=Register timeout.,address=%s",
                 "TZK::CPEER::TzkTorrent::RegisterPeerInfoing",
                 Tracker().GetCurrentTrackerAddress().c_str());
    } else if (!m_bRegisterResult.load()) {
        // While the answer is awaited, downloading goes on.
        DownloadStep();
    } else {
        m_status.SetState(IsFinished() ? TORRENT_VERIFIED : TORRENT_REQUEST_PEERS);
    }
}

void TzkTorrent::RegisterPeerInfoFailed() {
    // Up to m_nRegPeerFailMaxNum retries go back to TORRENT_REGISTER; after that the count is
    // reset and registration is given up for this round.
    if (m_nRegisterFailures < m_context.m_settings.m_nRegPeerFailMaxNum) {
        ++m_nRegisterFailures;
        m_status.SetState(TORRENT_REGISTER);
        WriteLog("%s,error=Register Failed.,addr=%s,RegPeerFailNum=%u",
                 "TZK::CPEER::TzkTorrent::RegisterPeerInfoFailed",
                 Tracker().GetCurrentTrackerAddress().c_str(), m_nRegisterFailures);
        return;
    }
    m_nRegisterFailures = 0;
    m_status.SetState(IsFinished() ? TORRENT_VERIFIED : TORRENT_REQUEST_PEERS);
}

void TzkTorrent::SetRegisterResult(bool bResult) {
    m_bRegisterResult.store(bResult);
}

void TzkTorrent::PeerHoles() {
    TZK::P2P::GP2PClientPeerMng* pPeers = m_context.m_pPeerMng;
    if (pPeers != nullptr) {
        // This engine's own entry is skipped by comparing its first address case-insensitively.
        const TZK::P2P::GP2PClientPeerMng::PeerPtr pSelf = pPeers->GetSelfPeer();
        const std::string strSelf = pSelf ? pSelf->GetFirstAddress().ToString() : std::string();
        for (const auto& pPeer : GetFilePeers()) {
            if (strcasecmp(pPeer->GetFirstAddress().ToString().c_str(), strSelf.c_str()) == 0) {
                continue;
            }
            const uint16_t nState = pPeer->GetConnectState();
            // Connected or reaching peers are recorded as sources with their state; every other
            // peer gets a hole-punch request through the peer link.
            if (IsPeerConnected(nState) || nState == TZK::P2P::PEER_STATE_REACHING) {
                m_status.SetSourceState(pPeer->GetReachableAddress(), nState);
            } else if (m_context.m_pPeerLink != nullptr) {
                m_context.m_pPeerLink->ConnectAndHole(pPeer->GetPeerId());
            }
        }
    }
    SetStateUnlessDone(TORRENT_DOWNLOADING);
}

// True only with a registered tracker connection; HTTP-only mode always returns false.
bool TzkTorrent::CheckTrackerConnection(bool bReconnect) {
    if (m_context.m_settings.m_nMixedDownMode == DOWN_MODE_HTTP_ONLY) {
        return false;
    }
    uint16_t nConnState = 0;
    const bool bHasState = Tracker().GetCurrentConnState(nConnState);
    if (bHasState && nConnState == TRACKER_CONN_REGISTERED) {
        return true;
    }
    // After 20 silent seconds, bReconnect retries in place and restarts the 20 seconds; otherwise
    // the state machine re-enters the tracker phase.
    if (Elapsed(m_nConnectTime, kTrackerSilenceSeconds)) {
        if (bReconnect) {
            ReconnectTracker();
            m_nConnectTime = Now();
        } else {
            m_status.SetState(TORRENT_CONNECT_TRACKER);
        }
    }
    return false;
}

void TzkTorrent::ReconnectTracker() {
    const uint32_t nTimeout = m_context.m_settings.m_nConnTrackerTimeout;
    uint16_t nConnState = 0;
    try {
        if (Tracker().GetCurrentConnState(nConnState)) {
            Tracker().ConnectRetry(nTimeout);
        } else {
            Tracker().Connect(nTimeout);
        }
    } catch (const std::exception& e) {
        // A finished file serves whoever finds it; the next check tries again.
        WriteLog("%s error=%s", "TZK::CPEER::TzkTorrent::CheckTrackerConnection", e.what());
    }
}

void TzkTorrent::ReqPeerFileInfo(const PeerList& peers) {
    if (peers.empty()) {
        return;
    }
    // The first three passes run at once, the fourth and fifth at least 4 seconds after the
    // previous one, and later passes at most once per m_nReqPeerFileTimeout; the counter stops at
    // 5.
    if (m_nPieceMapPasses < 3) {
        ++m_nPieceMapPasses;
    } else if (m_nPieceMapPasses < 5) {
        if (!Elapsed(m_nLastPieceMapPass, kShortPieceMapSeconds)) {
            return;
        }
        ++m_nPieceMapPasses;
    } else if (!Elapsed(m_nLastPieceMapPass, m_context.m_settings.m_nReqPeerFileTimeout)) {
        return;
    }
    ReqPeerFileInfoIng(peers);
}

void TzkTorrent::ReqPeerFileInfoIng(const PeerList& peers) {
    const TzkFileDescription& file = GetFileDescription();
    TZK::P2P::GP2PClientPeerMng::PeerPtr pSelf =
        m_context.m_pPeerMng != nullptr ? m_context.m_pPeerMng->GetSelfPeer() : nullptr;
    for (const auto& pPeer : peers) {
        // Skips this engine itself and peers that are not connected.
        if ((pSelf && pPeer->GetPeerId() == pSelf->GetPeerId()) ||
            !IsPeerConnected(pPeer->GetConnectState())) {
            continue;
        }
        const uint16_t nInfoState = pPeer->GetFileInfoState(file.m_fileKey);
        if (nInfoState == TZK::P2P::FILE_INFO_RECEIVED) {
            continue;
        }
        if (pPeer->GetPieceCount(file.m_fileKey) == file.m_nPieceCount) {
            // A complete peer is not asked again: its map is all '1'.
            TZK::P2P::GP2PDownFileMng::DownFilePtr pDownFile =
                FindDownFile("TZK::CPEER::TzkTorrent::ReqPeerFileInfoIng");
            // Without a download record the peer's map stays unreceived, so the next pass looks at
            // it again.
            if (pDownFile) {
                const std::vector<uint8_t> map(file.m_nPieceCount, '1');
                pDownFile->SetPeerPieceMap(pPeer->GetPeerId(), map.data(), map.size());
                pPeer->SetFileInfoState(file.m_fileKey, TZK::P2P::FILE_INFO_RECEIVED);
            }
        } else {
            PeerFileRequest(pPeer);
        }
    }
    m_nLastPieceMapPass = Now();
}

void TzkTorrent::PeerFileRequest(const TZK::P2P::GP2PClientPeerMng::PeerPtr& pPeer) {
    const TZK::NETWORK::TzkNetAddress address = pPeer->GetReachableAddress();
    // A peer without a reachable address, or an engine without a peer link, gets no request.
    if (address.IsUnassigned() || m_context.m_pPeerLink == nullptr) {
        return;
    }
    auto pRequest = std::make_unique<TZK::P2P::TzkPeerFileRequestMsg>();
    pRequest->m_PeerId = pPeer->GetPeerId();
    pRequest->m_FileKey = GetFileDescription().m_fileKey;
    // Only a queued message is noted in the connection registry.
    if (m_context.m_pPeerLink->Send(std::move(pRequest), address)) {
        m_context.m_pPeerLink->NoteRequest(address);
    }
}

void TzkTorrent::RequestPeersToPeer(const PeerList& peers) {
    // Peers are asked for further peers only after the first piece from a peer, and then at most
    // once per m_nReqPeersToPeerTime.
    if (!m_bFirstPeerPiece.load() ||
        !Elapsed(m_nLastPeersToPeer.load(), m_context.m_settings.m_nReqPeersToPeerTime)) {
        return;
    }
    for (const auto& pPeer : peers) {
        const TZK::NETWORK::TzkNetAddress address = pPeer->GetReachableAddress();
        TzkSourceRecord record;
        // Only connected peers already recorded as sources are asked; the request is counted even
        // without a peer link.
        if (!IsPeerConnected(pPeer->GetConnectState()) || !m_status.HasSource(address, record)) {
            continue;
        }
        m_status.CountPeersRequest(address);
        if (m_context.m_pPeerLink != nullptr) {
            auto pRequest = std::make_unique<TZK::P2P::TzkPeerInfoRequestMsg>();
            pRequest->m_FileKey = GetFileDescription().m_fileKey;
            pRequest->m_nCount = static_cast<uint16_t>(m_context.m_settings.m_nReqPeersToPeerCount);
            m_context.m_pPeerLink->Send(std::move(pRequest), address);
        }
    }
    m_nLastPeersToPeer.store(Now());
}

void TzkTorrent::NoteFirstPeerPiece() {
    // exchange lets only the first piece start the interval, even when two threads report one at
    // once.
    if (!m_bFirstPeerPiece.exchange(true)) {
        m_nLastPeersToPeer.store(Now());
    }
}

void TzkTorrent::Pause() {
    // m_lock makes Pause, Resume and ApplyCheckVerdict read and write m_nSavedState one at a time.
    std::lock_guard<std::mutex> guard(m_lock);
    const int32_t nState = m_status.GetState();
    // A second Pause would otherwise overwrite the saved state with PAUSED.
    if (nState == TORRENT_PAUSED) {
        return;
    }
    m_bStopped.store(true);
    m_nSavedState.store(nState);
    m_status.SetState(TORRENT_PAUSED);
    // Pending piece requests are withdrawn from every peer of the file.
    ClearPeerPieceReqByFileID();
}

void TzkTorrent::Resume() {
    std::lock_guard<std::mutex> guard(m_lock);
    // Only a stopped torrent resumes; a negative saved state leaves the current state unchanged.
    if (!m_bStopped.load()) {
        return;
    }
    m_bStopped.store(false);
    const int32_t nSaved = m_nSavedState.load();
    if (nSaved >= 0) {
        m_status.SetState(nSaved);
    }
}

bool TzkTorrent::ApplyCheckVerdict() {
    // The verdict posted by the check thread is taken and cleared in one step, so it is applied
    // once.
    const int32_t nVerdict = m_nCheckVerdict.exchange(kNoVerdict);
    if (nVerdict == kNoVerdict) {
        return false;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // A DOWNLOADING verdict means pieces are downloaded again, so the torrent is no longer
    // finished.
    if (nVerdict == TORRENT_DOWNLOADING) {
        m_bFinished.store(false);
    }
    // A paused torrent stays paused; the verdict becomes the state Resume restores.
    if (m_status.GetState() == TORRENT_PAUSED) {
        m_nSavedState.store(nVerdict);
    } else {
        m_status.SetState(nVerdict);
    }
    return true;
}

void TzkTorrent::ClearPeerPieceReqByFileID() {
    static const char* const kName = "TZK::CPEER::TzkTorrent::ClearPeerPieceReqByFileID";
    TZK::P2P::GP2PDownFileMng::DownFilePtr pDownFile = FindDownFile(kName);
    if (!pDownFile) {
        return;
    }
    for (const auto& pPeer : GetFilePeers()) {
        const std::vector<TZK::P2P::GP2PPieceRequest> withdrawn =
            pDownFile->ClearPeerReqPieces(pPeer->GetPeerId());
        // One paused outcome per withdrawn request, so a peer with three pending pieces gets
        // three.
        for (size_t i = 0; i < withdrawn.size(); ++i) {
            m_status.RecordOutcome(pPeer->GetReachableAddress(), OUTCOME_PAUSED);
        }
    }
}

void TzkTorrent::AnewDown() {
    static const char* const kName = "TZK::CPEER::TzkTorrent::AnewDown";
    // A finished file is not downloaded again; it only resumes.
    if (IsFinished()) {
        Resume();
        return;
    }
    const TzkFileDescription& file = GetFileDescription();
    // An exception from the managers is logged, and the reset below still happens.
    try {
        if (m_context.m_pPeerMng != nullptr) {
            m_context.m_pPeerMng->RemoveFileFromPeers(file.m_fileKey);
        }
        m_status.ClearSources();
        TZK::P2P::GP2PFileMng::FilePtr pFile = FindFile();
        if (!pFile || m_context.m_pDownFileMng == nullptr) {
            WriteLog("%s,error=get file data failed. ", kName);
        } else {
            // The new record starts from the file data's current piece map.
            const std::vector<uint8_t> map = pFile->GetPieceMap();
            WriteLog("%s Delete DownFile,[FileName=%s][FileId=%s]", kName,
                     file.m_strFileName.c_str(), m_strFileId.c_str());
            // The old record goes with its last user.
            m_context.m_pDownFileMng->DelP2PDOWFile(file.m_fileKey);
            auto pDownFile = m_context.m_pDownFileMng->CreateP2PDownFile(file, map);
            const TzkTorrentSettings& settings = m_context.m_settings;
            // The new record takes the torrent's peer and request limits again.
            pDownFile->SetLimits(settings.m_nMaxSavePeerNum,
                                 settings.m_nMaxReqPieceNumForSinPeerP2P,
                                 settings.m_nMaxReqPieceNumForSinPeerHTTP,
                                 settings.m_nReqPieceTimeoutMs, settings.m_nClearReqPieceTimeMs);
            // HTTP-only downloads request pieces in order.
            pDownFile->SetHttpInOrder(settings.m_nMixedDownMode == DOWN_MODE_HTTP_ONLY);
            m_context.m_pDownFileMng->AddP2PDownFile(pDownFile);
            m_nTimeoutTier = 0;
        }
    } catch (const std::exception& e) {
        WriteLog("%s,error=%s,FileId=%s", kName, e.what(), m_strFileId.c_str());
    }
    // Whether or not the record was replaced, the piece-map passes start over, peers are asked for
    // anew and the torrent runs again.
    m_nPieceMapPasses = 0;
    m_status.SetState(TORRENT_REQUEST_PEERS);
    m_bStopped.store(false);
}

} // namespace CPEER
} // namespace TZK
