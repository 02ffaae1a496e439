// The torrent's download phase: choosing pieces and sources every step, sending piece requests
// to peers or queueing them for the HTTP workers, withdrawing requests that ran out, and noticing
// that the file is complete.
#include "torrent/TzkTorrent.h"

#include "core/TzkExceptions.h"
#include "core/TzkLog.h"
#include "http/TzkHttpTaskQueue.h"
#include "net/messages/TzkNatType.h"
#include "net/messages/TzkPeerPieceRequestMsg.h"

#include <cinttypes>
#include <cstring>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;
using TZK::P2P::GP2PDownFile;
using TZK::P2P::GP2PSelection;

namespace {

// RequestFromPeers sends a selection only while its fail count is below this limit. At 5 failed
// answers the piece is not asked of that peer again; its marks stay until the request times out.
constexpr uint32_t kPeerFailureLimit = 5;  // failed answers of a peer for one piece
// Progress is compared as a whole percent, so 97.9 % still asks peers and 98.0 % does not. From 98
// on, new pieces come only through RequestFromHttp: when the peer list is empty, or when the mixed
// mode lets HTTP join.
constexpr uint32_t kLastPeerProgress = 98; // no more requests to peers from here on
// At the 97 % tier AdaptRequestTimeouts uses this value both as the sweep interval and as the
// request timeout.
constexpr uint64_t kLateSweepMs = 30000;   // from 97 %
// At the 99 % tier the record is swept every 10 s, and a request times out after 15 s
// (kFinalTimeoutMs).
constexpr uint64_t kFinalSweepMs = 10000;  // from 99 %
constexpr uint64_t kFinalTimeoutMs = 15000;

// Filled with the asking step's name and the file id. FindDownFile writes it whenever the download
// record cannot be had.
const char* const kNoDownFile = "%s | 无法从DownFile管理获取文件对应的DownFile,FileId=%s";

} // namespace

// Without a peer manager the list is empty. Download then treats the file as having no peers and
// goes to HTTP alone.
TzkTorrent::PeerList TzkTorrent::GetFilePeers() const {
    if (m_context.m_pPeerMng == nullptr) {
        return PeerList();
    }
    return m_context.m_pPeerMng->GetPeersOfFile(GetFileDescription().m_fileKey);
}

// Null when there is no download-record registry or it holds no record for the file key. Either
// way the asking step's name goes to the log, so each caller only has to return.
TZK::P2P::GP2PDownFileMng::DownFilePtr TzkTorrent::FindDownFile(const char* szStep) const {
    TZK::P2P::GP2PDownFileMng::DownFilePtr pDownFile;
    if (m_context.m_pDownFileMng == nullptr ||
        !m_context.m_pDownFileMng->GetDownFile(GetFileDescription().m_fileKey, pDownFile)) {
        WriteLog(kNoDownFile, szStep, m_strFileId.c_str());
        return nullptr;
    }
    return pDownFile;
}

// Unlike FindDownFile this logs nothing; each caller writes its own message on null.
TZK::P2P::GP2PFileMng::FilePtr TzkTorrent::FindFile() const {
    TZK::P2P::GP2PFileMng::FilePtr pFile;
    if (m_context.m_pFileMng == nullptr ||
        !m_context.m_pFileMng->FindP2PFile(GetFileDescription().m_fileKey, pFile)) {
        return nullptr;
    }
    return pFile;
}

// One snapshot of the file's peers feeds the piece-map requests, the download pass and the
// peers-from-peers request alike. The tracker is asked for peers again, with the interval test on,
// only when the connection check without reconnect succeeds.
void TzkTorrent::DownloadStep() {
    const PeerList peers = GetFilePeers();
    ReqPeerFileInfo(peers);
    Download(peers);
    RequestPeersToPeer(peers);
    if (CheckTrackerConnection(false)) {
        RequestPeers(true);
    }
}

// The whole pass holds m_lock, which Pause, Resume and verdict application also take. A pause
// therefore cannot withdraw requests in the middle of this pass sending new ones.
void TzkTorrent::Download(const PeerList& peers) {
    static const char* const kName = "TZK::CPEER::TzkTorrent::Download";
    std::lock_guard<std::mutex> guard(m_lock);
    TZK::P2P::GP2PDownFileMng::DownFilePtr pDownFile = FindDownFile(kName);
    if (!pDownFile) {
        return;
    }
    // A complete record moves the torrent to DOWNLOADED unless it is already finished. It returns
    // before any file lookup, so a complete file costs no piece work.
    if (pDownFile->IsComplete()) {
        if (!IsFinished()) {
            WriteLog("%s ,File is downFinshed ,Wait checking . FileName=%s", kName,
                     GetFileName().c_str());
            m_status.SetState(TORRENT_DOWNLOADED);
        }
        return;
    }
    TZK::P2P::GP2PFileMng::FilePtr pFile = FindFile();
    if (!pFile) {
        WriteLog("%s %s", kName, TZK::P2P::invalid_p2p_file().what());
        return;
    }
    // The record follows the file's piece count only when the file knows one; a zero count leaves
    // the record's own.
    if (pFile->GetPieceCount() != 0) {
        pDownFile->SetPieceCount(pFile->GetPieceCount());
    }
    // Lost pieces are released first, so they can be selected again in this same pass. The tier is
    // adapted before the sweep, so requests are withdrawn under the current tier's timeout.
    ReleaseLostPieces(*pFile, *pDownFile);
    const uint32_t nProgress = static_cast<uint32_t>(m_status.GetProgress());
    AdaptRequestTimeouts(*pDownFile, nProgress);
    WithdrawTimedOut(*pDownFile);
    // With no peers only HTTP is tried, whatever the mixed mode; RequestFromHttp returns at once
    // without a usable URL.
    if (peers.empty()) {
        RequestFromHttp(*pDownFile);
        return;
    }
    if (nProgress < kLastPeerProgress) {
        RequestFromPeers(*pDownFile);
    }
    // With peers known, HTTP requests are added only in the HTTP-only or mixed mode.
    const int32_t nMode = m_context.m_settings.m_nMixedDownMode;
    if (nMode == DOWN_MODE_HTTP_ONLY || nMode == DOWN_MODE_MIXED) {
        RequestFromHttp(*pDownFile);
    }
}

void TzkTorrent::AdaptRequestTimeouts(GP2PDownFile& downFile, uint32_t nProgress) {
    // Example: progress 45 gives tier 0, 98 gives 97, and 99 or 100 gives 99. The record is
    // touched only when the tier changes. Since m_nTimeoutTier starts at 0, the settings' values
    // are applied only after falling back from a higher tier.
    const int32_t nTier = nProgress >= 99 ? 99 : nProgress >= 97 ? 97 : 0;
    if (nTier == m_nTimeoutTier) {
        return;
    }
    m_nTimeoutTier = nTier;
    const TzkTorrentSettings& settings = m_context.m_settings;
    switch (nTier) {
    case 99:
        downFile.SetSweepInterval(kFinalSweepMs);
        downFile.SetRequestTimeout(kFinalTimeoutMs);
        break;
    case 97:
        downFile.SetSweepInterval(kLateSweepMs);
        downFile.SetRequestTimeout(kLateSweepMs);
        break;
    default:
        downFile.SetSweepInterval(settings.m_nClearReqPieceTimeMs);
        downFile.SetRequestTimeout(settings.m_nReqPieceTimeoutMs);
        break;
    }
}

// TakeLostPieces also reports the write error through nError. The bytes taken back are summed from
// each piece's own length, so a short last piece counts right. Example: lengths 262144 and 1000
// take back 263144 bytes.
void TzkTorrent::ReleaseLostPieces(TZK::P2P::GP2PFile& file, GP2PDownFile& downFile) {
    int nError = 0;
    const std::vector<uint32_t> lost = file.TakeLostPieces(nError);
    if (lost.empty()) {
        return;
    }
    downFile.ForgetPieces(lost);
    uint64_t nBytes = 0;
    for (const uint32_t nIndex : lost) {
        nBytes += file.GetPieceLength(nIndex);
    }
    m_status.TakeBackVerifiedBytes(nBytes);
    WriteLog("%s , %u verified pieces of %s did not reach the disk (%s): fetched again",
             "TZK::CPEER::TzkTorrent::ReleaseLostPieces", unsigned(lost.size()),
             GetFileName().c_str(), std::strerror(nError));
    if (m_context.m_onWriteFailed) {
        m_context.m_onWriteFailed(*this, nError, nBytes);
    }
}

// Each timed-out request is charged as a timeout to its source when that source is still known.
// Those addressed to the record's own id are HTTP requests, and their request ids are collected
// for the workers' queue.
void TzkTorrent::WithdrawTimedOut(GP2PDownFile& downFile) {
    std::vector<uint64_t> queued;
    for (const TZK::P2P::GP2PPieceRequest& request : downFile.ClearTimeOutReqPiece()) {
        TZK::NETWORK::TzkNetAddress source;
        if (SourceOf(request.m_PeerId, downFile, source)) {
            m_status.RecordOutcome(source, OUTCOME_TIMEOUT);
        }
        if (request.m_PeerId == downFile.GetSelfId()) {
            queued.push_back(request.m_nRequestId);
        }
    }
    // One still waiting for a worker would be fetched besides the request that replaces it.
    TZK::NETWORK::TzkHttpTaskQueue::Instance()->Withdraw(queued);
}

// The record's own id stands for the HTTP mirrors, so those requests are charged to the shared
// HTTP source. Any other id is resolved through the peer manager; a peer no longer known yields
// false and no outcome is recorded.
bool TzkTorrent::SourceOf(const TZK::CORE::TzkDigest& peerId, const GP2PDownFile& downFile,
                          TZK::NETWORK::TzkNetAddress& address) const {
    if (peerId == downFile.GetSelfId()) {
        address = TzkTorrent_Status::HttpSource();
        return true;
    }
    TZK::P2P::GP2PClientPeerMng::PeerPtr pPeer;
    if (m_context.m_pPeerMng == nullptr || !m_context.m_pPeerMng->FindClientPeer(peerId, pPeer)) {
        return false;
    }
    address = pPeer->GetReachableAddress();
    return true;
}

// Three strategies are tried in order: pieces announced to us, then the most available, then the
// rarest. The first that reports REQUESTED is used, and at most one piece is asked of peers per
// pass.
void TzkTorrent::RequestFromPeers(GP2PDownFile& downFile) {
    GP2PSelection selection = downFile.SelectFromAnnounced();
    if (selection.m_nStatus != TZK::P2P::P2PSELECT_REQUESTED) {
        selection = downFile.SelectMostAvailable();
    }
    if (selection.m_nStatus != TZK::P2P::P2PSELECT_REQUESTED) {
        selection = downFile.SelectRarest();
    }
    // The marks of a selection that is not sent stay until the request times out.
    if (selection.m_nStatus == TZK::P2P::P2PSELECT_REQUESTED && selection.m_nPieceIndex != -1 &&
        selection.m_nFailCount < kPeerFailureLimit) {
        P2PDownload(selection.m_nPieceIndex, selection.m_PeerId, downFile);
    }
}

// Every early exit hands the piece back, so the next selection can pick it. A peer that cannot be
// found or has no reachable address is also dropped from the record.
void TzkTorrent::P2PDownload(int32_t nPieceIndex, const TZK::CORE::TzkDigest& peerId,
                             GP2PDownFile& downFile) {
    static const char* const kName = "TZK::CPEER::TzkTorrent::P2PDownload";
    const uint32_t nIndex = static_cast<uint32_t>(nPieceIndex);
    TZK::P2P::GP2PFileMng::FilePtr pFile = FindFile();
    if (!pFile) {
        downFile.ReleasePiece(nIndex);
        WriteLog("%s error=%s", kName, TZK::P2P::invalid_p2p_file().what());
        return;
    }
    TZK::P2P::GP2PClientPeerMng::PeerPtr pPeer;
    if (m_context.m_pPeerMng == nullptr || !m_context.m_pPeerMng->FindClientPeer(peerId, pPeer)) {
        downFile.RemovePeer(peerId);
        downFile.ReleasePiece(nIndex);
        WriteLog("%s error=%s", kName, TZK::P2P::invalid_client_peer_address().what());
        return;
    }
    const TZK::NETWORK::TzkNetAddress address = pPeer->GetReachableAddress();
    if (address.IsUnassigned()) {
        downFile.RemovePeer(peerId);
        downFile.ReleasePiece(nIndex);
        return;
    }
    auto pRequest = std::make_unique<TZK::P2P::TzkPeerPieceRequestMsg>();
    pRequest->m_nChannel = TZK::NETWORK::MSG_CHANNEL_PEER;
    pRequest->m_FileKey = GetFileDescription().m_fileKey;
    pRequest->m_RequesterId = downFile.GetSelfId();
    pRequest->m_nPieceIndex = nIndex;
    pRequest->m_nPieceSize = pFile->GetPieceSize();
    pRequest->m_nDataLength = pFile->GetPieceLength(nIndex);
    pRequest->m_PieceDigest = pFile->GetPieceHash(nIndex);
    pRequest->m_AskedPeerId = peerId;
    pRequest->m_nPeerValue = pPeer->GetValue();
    if (m_context.m_pPeerLink == nullptr ||
        !m_context.m_pPeerLink->Send(std::move(pRequest), address)) {
        // Nothing went out: the piece is free for the next source.
        downFile.ReleasePiece(nIndex);
        return;
    }
    // The link and the status learn of the request only after Send took it.
    m_context.m_pPeerLink->NoteRequest(address);
    m_status.RecordRequest(address, nIndex, false);
}

// Completion is checked here too because HttpDownload reaches this method without passing
// Download's check.
void TzkTorrent::RequestFromHttp(GP2PDownFile& downFile) {
    if (!IsValidUrl()) {
        return;
    }
    if (downFile.IsComplete()) {
        if (!IsFinished()) {
            m_status.SetState(TORRENT_DOWNLOADED);
        }
        return;
    }
    // With the workers' queue full, every torrent would choose a piece only to free it again.
    if (downFile.GetPieceCount() == 0 || TZK::NETWORK::TzkHttpTaskQueue::Instance()->IsFull()) {
        return;
    }
    // Every free HTTP slot is filled in one pass: one request per pass would hold a file to one
    // piece per run step, which is below what a mirror on a fast line delivers. The slots bound
    // the loop, also when a request cannot be sent and its piece is free again at once.
    const uint32_t nSlots = downFile.GetLimits().m_nHttp;
    // Example: an HTTP limit of 4 allows up to four selections in this pass; a limit of 0 sends
    // nothing. The loop ends early when selection fails or a request cannot be queued.
    for (uint32_t nSlot = 0; nSlot < nSlots; ++nSlot) {
        const GP2PSelection selection = downFile.SelectForHttp();
        if (selection.m_nStatus != TZK::P2P::P2PSELECT_REQUESTED) {
            return;
        }
        const uint32_t nIndex = static_cast<uint32_t>(selection.m_nPieceIndex);
        // An index beyond the description's piece count is handed back, and one peer selection is
        // tried in its place. That ends the pass.
        if (nIndex >= GetFileDescription().m_nPieceCount) {
            downFile.ReleasePeerRequest(selection.m_PeerId, nIndex);
            RequestFromPeers(downFile);
            return;
        }
        if (!SendHttpRequest(selection, downFile)) {
            return;
        }
    }
}

// Turns a selection into a byte range and queues it. Example: piece size 262144, file 1000000
// bytes, 4 pieces; index 3 starts at 786432 and is 213568 bytes long, and every other piece is
// full size.
bool TzkTorrent::SendHttpRequest(const GP2PSelection& selection, GP2PDownFile& downFile) {
    const auto nPieceIndex = static_cast<uint32_t>(selection.m_nPieceIndex);
    try {
        TZK::P2P::GP2PFileMng::FilePtr pFile = FindFile();
        if (!pFile) {
            downFile.ReleasePiece(nPieceIndex);
            WriteLog("%s error=%s", "TZK::CPEER::TzkTorrent::HttpDownload",
                     TZK::P2P::invalid_p2p_file().what());
            return false;
        }
        const uint64_t nPieceSize = pFile->GetPieceSize();
        const uint64_t nFileSize = static_cast<uint64_t>(pFile->GetFileSize());
        const uint32_t nPieceCount = pFile->GetPieceCount();
        // Both factors are taken as 64-bit values, so large files do not wrap the offset.
        const uint64_t nOffset = nPieceSize * nPieceIndex;
        uint64_t nLength = nPieceSize;
        if (nPieceIndex + 1 == nPieceCount) {
            // A last piece whose offset lies at or past the file size gets length 0 rather than
            // wrapping.
            nLength = nFileSize > nOffset ? nFileSize - nOffset : 0;
        }
        auto pRequest = std::make_unique<TZK::P2P::TzkPeerPieceRequestMsg>();
        pRequest->m_nChannel = TZK::NETWORK::MSG_CHANNEL_HTTP;
        pRequest->m_nPieceIndex = nPieceIndex;
        pRequest->m_nPieceSize = static_cast<uint32_t>(nPieceSize);
        pRequest->m_nDataLength = static_cast<uint32_t>(nLength);
        pRequest->m_FileKey = GetFileDescription().m_fileKey;
        pRequest->m_RequesterId = downFile.GetSelfId();
        pRequest->m_PieceDigest = pFile->GetPieceHash(nPieceIndex);
        // The whole active mirror list travels with the request and its first entry is the main
        // URL. An empty list leaves the URL empty.
        pRequest->m_mirrorUrls = m_httpDown.GetActiveUrls();
        pRequest->m_strUrl =
            pRequest->m_mirrorUrls.empty() ? std::string() : pRequest->m_mirrorUrls.front();
        // The queue keys the task by the selection's request id; WithdrawTimedOut later withdraws
        // it by the same id.
        pRequest->m_nRequestId = selection.m_nRequestId;
        if (!TZK::NETWORK::TzkHttpTaskQueue::Instance()->Push(std::move(pRequest),
                                                              selection.m_nRequestId)) {
            // The workers have enough to do; the piece waits for a later step.
            downFile.ReleasePiece(nPieceIndex);
            return false;
        }
        m_status.RecordRequest(TzkTorrent_Status::HttpSource(), nPieceIndex, true);
        // The HTTP source is counted as holding every piece of the file.
        m_status.SetSourceHeldCount(TzkTorrent_Status::HttpSource(), nPieceCount);
        return true;
    } catch (const std::exception& e) {
        WriteLog("%s error=%s", "TZK::CPEER::TzkTorrent::SendHttpRequest", e.what());
        downFile.ReleasePiece(nPieceIndex);
        return false;
    }
}

bool TzkTorrent::IsValidUrl() {
    // A URL counts as usable when one is chosen, a random one can be taken, or a current one is
    // set. Success re-arms the log message.
    if (m_httpDown.IsUrlChosen() || m_httpDown.GetRandHttpUrl() ||
        !m_httpDown.GetCurrentUrl().empty()) {
        m_bInvalidUrlLogged.store(false);
        return true;
    }
    // Once per stretch without a URL: the pass runs every few milliseconds.
    if (!m_bInvalidUrlLogged.exchange(true)) {
        WriteLog("%s | error=HTTP file url is Invalid,FileHttpUrl=%s",
                 "TZK::CPEER::TzkTorrent::IsValidUrl", m_httpDown.GetCurrentUrl().c_str());
    }
    return false;
}

// This step never sends to peers. When peers are known it requests nothing; it moves to
// DOWNLOADING only when the NAT type is cone or none. Otherwise it runs the same sweep and HTTP
// pass as Download, under m_lock.
void TzkTorrent::HttpDownload() {
    static const char* const kName = "TZK::CPEER::TzkTorrent::HttpDownload";
    TZK::P2P::GP2PDownFileMng::DownFilePtr pDownFile = FindDownFile(kName);
    if (!pDownFile) {
        return;
    }
    TZK::P2P::GP2PFileMng::FilePtr pFile = FindFile();
    if (!pFile) {
        WriteLog("%s ,Add P2P file was not create by manager!,FileId=%s", kName,
                 m_strFileId.c_str());
        return;
    }
    // With no piece count there is nothing to select, and the record keeps its own count.
    if (pFile->GetPieceCount() == 0) {
        return;
    }
    pDownFile->SetPieceCount(pFile->GetPieceCount());
    if (!GetFilePeers().empty()) {
        const uint16_t nNatType = NatType();
        if (nNatType == TZK::NETWORK::NAT_TYPE_CONE || nNatType == TZK::NETWORK::NAT_TYPE_NONE) {
            m_status.SetState(TORRENT_DOWNLOADING);
        }
        return;
    }
    // Requests that an HTTP worker never answered would hold the file's HTTP slots for good.
    std::lock_guard<std::mutex> guard(m_lock);
    ReleaseLostPieces(*pFile, *pDownFile);
    AdaptRequestTimeouts(*pDownFile, static_cast<uint32_t>(m_status.GetProgress()));
    WithdrawTimedOut(*pDownFile);
    RequestFromHttp(*pDownFile);
}

// The final check then runs on its own thread and posts its verdict through PostCheckVerdict.
void TzkTorrent::Downloaded() {
    m_status.SetState(TORRENT_CHECKING);
}

// Even once finished, the torrent keeps asking its peers for piece maps and keeps the tracker
// connection, reconnecting when it dropped.
void TzkTorrent::FinishedStep() {
    m_bFinished.store(true);
    ReqPeerFileInfo(GetFilePeers());
    CheckTrackerConnection(true);
}

} // namespace CPEER
} // namespace TZK
