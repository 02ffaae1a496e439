// The session as the application frame of the network peer: its message table and the handlers
// of piece answers, from peers and from the HTTP download workers.
#include "session/TzkSession.h"

#include "config/TzkLoadConfig.h"
#include "core/TzkBufferPool.h"
#include "core/TzkExceptions.h"
#include "core/TzkLog.h"
#include "http/TzkHttpDownloadWorker.h"
#include "net/messages/TzkP2PFileBlockResponseMsg.h"
#include "net/peers/GP2PClientPeerMng.h"
#include "net/transport/TzkNetPeer.h"
#include "storage/GP2PDownFileMng.h"
#include "storage/GP2PFileMng.h"

#include <algorithm>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;
using TZK::NETWORK::MSG_CHANNEL_HTTP;
using TZK::NETWORK::MSG_CHANNEL_PEER;
using TZK::NETWORK::MSG_OK;
using TZK::NETWORK::TzkNetMsgBase;
using TZK::NETWORK::TzkNetPeer;
using TZK::P2P::GP2PStoreResult;
using TZK::P2P::TzkPeerPieceResponseMsg;

namespace {

constexpr const char* kPieceResponseName =
    "TZK::CPEER::TzkSession::OnResponse_RequestPieceInfoToPeer";
constexpr const char* kFilePieceName = "TZK::CPEER::TzkSession::OnResponse_PeerRequestFilePiece";
constexpr const char* kSmallBlockName = "TZK::CPEER::TzkSession::OnResponse_SmallBlock";

// The source under which a torrent counts an answer: the sending peer, or HTTP.
const TZK::NETWORK::TzkNetAddress& SourceOf(const TzkPeerPieceResponseMsg& response) {
    return response.m_nChannel == MSG_CHANNEL_HTTP ? TzkTorrent_Status::HttpSource()
                                                   : response.m_AddrFrom;
}

// The text that names where an answer came from: the mirror's address for HTTP (its URL when
// no connection was made), else the peer's address.
std::string SourceText(const TzkPeerPieceResponseMsg& response) {
    if (response.m_nChannel != MSG_CHANNEL_HTTP) {
        return response.m_AddrFrom.ToString();
    }
    return response.m_strServerAddress.empty() ? response.m_strUrl : response.m_strServerAddress;
}

// A mirror that answered "404 not found": the worker keeps the status in its answer.
bool IsNotFoundAnswer(const TzkPeerPieceResponseMsg& response) {
    return response.m_nHttpStatus == TZK::NETWORK::TzkHttpDownloadWorker::kStatusNotFound;
}

bool IsNoAnswer(const TzkPeerPieceResponseMsg& response) {
    return response.m_nHttpStatus == TZK::NETWORK::TzkHttpDownloadWorker::kStatusNoAnswer;
}

// An HTTP answer counts against a mirror only while the torrent still uses that mirror.
bool IsFromCurrentUrl(TzkTorrent& torrent, const TzkPeerPieceResponseMsg& response) {
    return response.m_nChannel == MSG_CHANNEL_HTTP &&
           TzkLoadConfig::Instance()->m_bIsAutoChangeUrl &&
           torrent.GetHttpDown().IsActive(response.m_strUrl);
}

bool IsBlockMode(uint32_t nChannel) {
    const TzkLoadConfig* pConfig = TzkLoadConfig::Instance();
    return nChannel == MSG_CHANNEL_HTTP ? pConfig->m_bHttpIsStartBlockDown
                                        : pConfig->m_bP2pIsStartBlockDown;
}

} // namespace

void TzkSession::_M_PrepareMsgMap() { // NOLINT(bugprone-reserved-identifier)
    m_msgMap.emplace(TZK::NETWORK::ID_OF_NET_MSG_PEER_PIECE_RESPONSE,
                     &TzkSession::OnResponse_RequestPieceInfoToPeer);
    m_msgMap.emplace(TZK::NETWORK::ID_OF_NET_MSG_P2P_BLOCK_RESPONSE,
                     &TzkSession::OnResponse_SmallBlock);
}

bool TzkSession::Dispatch(TzkNetMsgBase* pMsg, TzkNetPeer* pPeer) {
    if (pMsg == nullptr) {
        return false;
    }
    const auto found = m_msgMap.find(pMsg->GetMsgId());
    if (found == m_msgMap.end()) {
        return false;
    }
    (this->*found->second)(pMsg, pPeer);
    return true;
}

void TzkSession::OnResponse_RequestPieceInfoToPeer(TzkNetMsgBase* pMsg, TzkNetPeer* pPeer) {
    auto* pResponse = dynamic_cast<TzkPeerPieceResponseMsg*>(pMsg);
    if (pResponse == nullptr) {
        WriteLog("%s , InValid Msg Response", kPieceResponseName);
        return;
    }
    TzkPeerPieceResponseMsg& response = *pResponse;
    const char* szFileId = response.m_FileKey.GetText();
    const int nPieceIndex = static_cast<int>(response.m_nPieceIndex);
    try {
        if (!m_pTorrentMng) {
            WriteLog("%s, m_pTorrentMng is null,fileId=%s,Pieceindex=%d", kPieceResponseName,
                     szFileId, nPieceIndex);
            return;
        }
        const TorrentPtr pTorrent = m_pTorrentMng->FindTorrent(szFileId);
        if (!pTorrent) {
            WriteLog("%s, error torrent,fileId=%s,Pieceindex=%d", kPieceResponseName, szFileId,
                     nPieceIndex);
            return;
        }
        TZK::P2P::GP2PClientPeerMng* pPeers = TZK::P2P::GP2PClientPeerMng::Instance();
        const TZK::P2P::GP2PClientPeerMng::PeerPtr pClientPeer =
            response.m_nChannel == MSG_CHANNEL_HTTP
                ? pPeers->GetSelfPeer()
                : pPeers->GetClientPeerByAddress(response.m_AddrFrom);
        TZK::P2P::GP2PDownFileMng::DownFilePtr pDownFile;
        if (!TZK::P2P::GP2PDownFileMng::Instance()->GetDownFile(response.m_FileKey, pDownFile)) {
            WriteLog("%s | 无法从DownFile管理获取文件对应的DownFile,FileId=%s", kPieceResponseName,
                     szFileId);
            return;
        }
        if (response.m_nResult != MSG_OK) {
            pDownFile->ReleasePeerRequest(pClientPeer->GetPeerId(), response.m_nPieceIndex,
                                          response.m_nRequestId);
            pTorrent->GetStatus().RecordOutcome(SourceOf(response), OUTCOME_INVALID);
            if (response.m_nChannel == MSG_CHANNEL_HTTP) {
                const bool bNotFound = IsNotFoundAnswer(response);
                const bool bNoAnswer = IsNoAnswer(response);
                if (IsFromCurrentUrl(*pTorrent, response)) {
                    // A mirror without the file or one that never answers is left at once, one
                    // that fails requests otherwise at the limit, like one that sends bad data.
                    CountUrlError(*pTorrent, response.m_strUrl, bNotFound || bNoAnswer);
                }
                if (bNotFound || bNoAnswer) {
                    AddInvalidSourceInfo(szFileId, SourceText(response), bNotFound);
                }
            }
            return;
        }
        TZK::P2P::GP2PFileMng::FilePtr pFile;
        if (!TZK::P2P::GP2PFileMng::Instance()->FindP2PFile(response.m_FileKey, pFile)) {
            WriteLog("%s Add P2P file was not create by manager!,FileId=%s", kPieceResponseName,
                     szFileId);
            return;
        }
        OnResponse_PeerRequestFilePiece(pTorrent, response, *pClientPeer, *pDownFile, *pFile,
                                        pPeer);
    } catch (const TZK::P2P::invalid_client_peer_address& e) {
        WriteLog("%s, error=%s,Address=%s", kPieceResponseName, e.what(),
                 response.m_AddrFrom.ToString().c_str());
    } catch (const std::exception& e) {
        WriteLog("%s, error=%s,fileId=%s,Pieceindex=%d", kPieceResponseName, e.what(), szFileId,
                 nPieceIndex);
    }
}

void TzkSession::OnResponse_PeerRequestFilePiece(const TorrentPtr& pTorrent,
                                                 TzkPeerPieceResponseMsg& response,
                                                 const TZK::P2P::GP2PClientPeer& clientPeer,
                                                 TZK::P2P::GP2PDownFile& downFile,
                                                 TZK::P2P::GP2PFile& file, TzkNetPeer* pPeer) {
    const uint32_t nChannel = response.m_nChannel;
    const uint32_t nIndex = response.m_nPieceIndex;
    const auto nLength = static_cast<uint32_t>(response.m_Data.size());
    if (m_pTorrentMng->IsPaused()) {
        // Nothing is kept while paused: the request ends, bytes counted on arrival are taken
        // back and the buffer serves the next piece.
        m_pTorrentMng->DropPausedPiece(pTorrent->GetFileId(), nIndex,
                                       static_cast<int32_t>(nChannel), nLength,
                                       response.m_nRequestId);
        TZK::CORE::TzkBufferPool::Shared().Give(std::move(response.m_Data));
        return;
    }
    const std::string strFrom = SourceText(response);
    TzkTorrent_Status& status = pTorrent->GetStatus();
    const bool bFromCurrentUrl = IsFromCurrentUrl(*pTorrent, response);
    // What the block-mode plug-in holds of the piece is of no use any more.
    const auto dropBlocks = [&] {
        if (nChannel == MSG_CHANNEL_PEER && pPeer != nullptr) {
            pPeer->DropPiece(response.m_FileKey, nIndex);
        }
    };

    // Nothing reaches the disk before the piece's SHA-1 matched its digest. The write cache
    // takes the bytes over, and the buffer it lets go of serves the next piece.
    const GP2PStoreResult result = file.StorePiece(nIndex, response.m_Data);
    TZK::CORE::TzkBufferPool::Shared().Give(std::move(response.m_Data));
    switch (result) {
    case GP2PStoreResult::AlreadyPresent:
        WriteLog("%s,info=File PieceIndex [%d] Is Exist,FileId=%s,FromAddress=%s", kFilePieceName,
                 int(nIndex), response.m_FileKey.GetText(), strFrom.c_str());
        status.RecordOutcome(SourceOf(response), OUTCOME_ALREADY_HAVE);
        // The record agrees with the file, and a request for the piece ends here.
        downFile.SetPiece(nIndex);
        ReduceDownfailedPieceSize(nChannel, nLength);
        return;
    case GP2PStoreResult::BadHash:
    case GP2PStoreResult::OutOfRange:
        WriteLog("%s sha1 check failed, Pieceindex=%d,FromAddress=%s", kFilePieceName, int(nIndex),
                 strFrom.c_str());
        if (nChannel == MSG_CHANNEL_HTTP) {
            if (bFromCurrentUrl) {
                CountUrlError(*pTorrent, response.m_strUrl, false);
            }
            AddInvalidSourceInfo(pTorrent->GetFileId(), strFrom, false);
        }
        dropBlocks();
        downFile.ReleasePeerRequest(clientPeer.GetPeerId(), nIndex, response.m_nRequestId);
        status.RecordOutcome(SourceOf(response), OUTCOME_BAD_DATA);
        ReduceDownfailedPieceSize(nChannel, nLength);
        return;
    case GP2PStoreResult::WriteFailed:
    case GP2PStoreResult::Stored:
        break;
    }

    if (bFromCurrentUrl) {
        ClearUrlErrors(response.m_strUrl);
    }
    if (result == GP2PStoreResult::WriteFailed) {
        dropBlocks();
        status.RecordOutcome(SourceOf(response), OUTCOME_BAD_DATA);
        downFile.ReleasePeerRequest(clientPeer.GetPeerId(), nIndex, response.m_nRequestId);
        ReduceDownfailedPieceSize(nChannel, nLength);
        WriteLog("%s,info=Response of request piece info failed ,PieceIndex=%d,FromAddress=%s",
                 kFilePieceName, int(nIndex), strFrom.c_str());
    } else {
        downFile.SetPiece(nIndex);
        m_pTorrentMng->AddVerifiedBytes(nLength, static_cast<int32_t>(nChannel));
        file.AddDownloadBytes(nLength, static_cast<int32_t>(nChannel));
        status.AddVerifiedBytes(SourceOf(response), nLength, nChannel);
        if (nChannel != MSG_CHANNEL_PEER && nChannel != MSG_CHANNEL_HTTP) {
            WriteLog("invalid download type!!!");
        } else {
            if (nChannel == MSG_CHANNEL_PEER) {
                pTorrent->NoteFirstPeerPiece();
            }
            // In block mode the blocks were counted as they arrived.
            if (!IsBlockMode(nChannel)) {
                m_pTorrentMng->AddReceivedBytes(nLength);
            }
        }
    }
    if (downFile.IsComplete()) {
        m_pCheckThread->WakeUp();
    }
}

void TzkSession::OnResponse_SmallBlock(TzkNetMsgBase* pMsg, TzkNetPeer* /*pPeer*/) {
    const auto* pBlock = dynamic_cast<const TZK::P2P::TzkP2PFileBlockResponseMsg*>(pMsg);
    if (pBlock == nullptr) {
        WriteLog("%s, info=InValid Msg Response", kSmallBlockName);
        return;
    }
    if (m_pTorrentMng) {
        m_pTorrentMng->AddReceivedBytes(pBlock->GetBlockLength());
    }
}

void TzkSession::ReduceDownfailedPieceSize(uint32_t nChannel, uint64_t nLength) {
    if (m_pTorrentMng && IsBlockMode(nChannel)) {
        m_pTorrentMng->ReduceDownfailedPieceSize(static_cast<int32_t>(nChannel), nLength);
    }
}

void TzkSession::CountUrlError(TzkTorrent& torrent, const std::string& strUrl, bool bDropNow) {
    const int32_t nLimit = std::max(TzkLoadConfig::Instance()->m_nMaxErrorDataToChangeUrl, 1);
    {
        std::lock_guard<std::mutex> guard(m_urlLock);
        int32_t& nCount = m_urlErrors[strUrl];
        if (++nCount < nLimit && !bDropNow) {
            return;
        }
        m_urlErrors.erase(strUrl);
    }
    // Answers of one URL fail together (several workers, one dead mirror): only the first
    // moves the torrent on, the others find the URL left already.
    if (torrent.GetHttpDown().AdvanceFrom(strUrl)) {
        WriteLog("HttpUrl=%s is invalid and need to change one", strUrl.c_str());
    }
}

void TzkSession::ClearUrlErrors(const std::string& strUrl) {
    std::lock_guard<std::mutex> guard(m_urlLock);
    m_urlErrors[strUrl] = 0;
}

int32_t TzkSession::GetUrlErrorCount(const std::string& strUrl) const {
    std::lock_guard<std::mutex> guard(m_urlLock);
    const auto found = m_urlErrors.find(strUrl);
    return found == m_urlErrors.end() ? 0 : found->second;
}

} // namespace CPEER
} // namespace TZK
