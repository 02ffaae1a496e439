/*
 * Hooks the peer's send and receive paths for block mode. An outgoing piece request registers its
 * target and expected length in the file's block store. An outgoing successful piece response is
 * split into block messages of the list's block size, which are pushed onto the data send queue.
 * Incoming block responses go through StoreBlock, and a completed piece is handed on as a piece
 * response. Each hook returns the message to pass on, or null to drop it.
 */
#include "storage/TzkSmPeice.h"

#include "core/TzkLog.h"
#include "net/messages/TzkPeerPieceRequestMsg.h"
#include "net/messages/TzkPeerPieceResponseMsg.h"
#include "net/messages/TzkPieceSplit.h"

namespace TZK::P2P {

using CORE::WriteLog;
using NETWORK::TzkNetMsgBase;
using NETWORK::TzkNetMsgQueue;

TzkSmPeice::TzkSmPeice(uint32_t nBlockSize, uint64_t nMaxHeldBytes)
    : m_List(nBlockSize, nMaxHeldBytes) {}

std::unique_ptr<TzkNetMsgBase> TzkSmPeice::OnSendMsg(std::unique_ptr<TzkNetMsgBase> pMsg,
                                                     TzkNetMsgQueue* /*pInQueue*/,
                                                     TzkNetMsgQueue* pDataSendQueue) {
    if (!pMsg) {
        return pMsg;
    }
    switch (pMsg->GetMsgId()) {
    case NETWORK::ID_OF_NET_MSG_PEER_PIECE_REQUEST:
        if (const auto* pRequest = dynamic_cast<const TzkPeerPieceRequestMsg*>(pMsg.get())) {
            // The request is noted before it leaves, so the blocks answering it are not
            // Unsolicited. The source recorded is m_AddrTo, the address the request goes to, which
            // the answering blocks must carry as m_AddrFrom.
            m_List.FindCacheFile(pRequest->m_FileKey)
                ->NoteRequest(pRequest->m_nPieceIndex, pRequest->m_AddrTo, pRequest->m_nDataLength);
        }
        return pMsg;
    case NETWORK::ID_OF_NET_MSG_PEER_PIECE_RESPONSE:
        // A piece response going out is replaced by its blocks when it can be split.
        return _SendPieceResponse(std::move(pMsg), pDataSendQueue);
    default:
        return pMsg;
    }
}

std::unique_ptr<TzkNetMsgBase> TzkSmPeice::OnRecvMsg(std::unique_ptr<TzkNetMsgBase> pMsg,
                                                     bool /*bBlockMode*/, TzkNetMsgQueue* pInQueue,
                                                     TzkNetMsgQueue* /*pDataSendQueue*/) {
    // Only block responses are handled here; every other incoming message passes through
    // unchanged.
    if (pMsg && pMsg->GetMsgId() == NETWORK::ID_OF_NET_MSG_P2P_BLOCK_RESPONSE) {
        return _ReceiveBlock(std::move(pMsg), pInQueue);
    }
    return pMsg;
}

void TzkSmPeice::DropPiece(const CPEER::TzkFileId& key, uint32_t nPieceIndex) {
    m_List.DropPiece(key, nPieceIndex);
}

std::unique_ptr<TzkNetMsgBase> TzkSmPeice::_SendPieceResponse(std::unique_ptr<TzkNetMsgBase> pMsg,
                                                              TzkNetMsgQueue* pDataSendQueue) {
    const auto* pPiece = dynamic_cast<const TzkPeerPieceResponseMsg*>(pMsg.get());
    if (pPiece == nullptr) {
        WriteLog("%s, error= PeerPieceResponseMsg is NULL",
                 "TZK::P2P::TzkSmPeice::_SendPieceResponse");
        return pMsg;
    }
    if (pPiece->m_nResult != NETWORK::MSG_OK) {
        // A response that does not carry MSG_OK goes out whole, unsplit.
        return pMsg;
    }
    if (pDataSendQueue == nullptr) {
        WriteLog("%s, error= pOutMsgQueue is NULL", "TZK::P2P::TzkSmPeice::_SendPieceResponse");
        return pMsg;
    }
    auto blocks = SplitPieceResponse(*pPiece, m_List.GetBlockSize());
    if (blocks.empty()) {
        // Nothing to split (no data): the response goes as it is rather than not at all.
        return pMsg;
    }
    for (auto& pBlock : blocks) {
        // The blocks are pushed in the order SplitPieceResponse returned them.
        pDataSendQueue->Push(std::move(pBlock));
    }
    // Returning null tells the caller the original response was consumed and replaced by its
    // blocks.
    return nullptr;
}

std::unique_ptr<TzkNetMsgBase> TzkSmPeice::_ReceiveBlock(std::unique_ptr<TzkNetMsgBase> pMsg,
                                                         TzkNetMsgQueue* pInQueue) {
    const auto* pBlock = dynamic_cast<const TzkP2PFileBlockResponseMsg*>(pMsg.get());
    if (pBlock == nullptr) {
        WriteLog("%s, %s ", "TZK::P2P::TzkSmPeice::_ReceiveBlock", "小块信息错误,消息指针为空");
        return pMsg;
    }
    std::vector<uint8_t> piece;
    switch (m_List.StoreBlock(*pBlock, piece)) {
    case Gp2pBlockResult::Collected:
        // The block passes on, so the session sees it and counts it.
        return pMsg;
    case Gp2pBlockResult::Completed: {
        auto pResponse = std::make_unique<TzkPeerPieceResponseMsg>();
        pResponse->m_FileKey = pBlock->m_FileKey;
        pResponse->m_nPieceIndex = pBlock->m_nPieceIndex;
        pResponse->m_Data = std::move(piece);
        pResponse->m_nChannel = pBlock->m_nChannel;
        pResponse->m_AddrFrom = pBlock->m_AddrFrom;
        pResponse->m_AddrTo = pBlock->m_AddrTo;
        if (pInQueue == nullptr) {
            // Without an incoming queue, the joined piece replaces the block that completed it.
            return pResponse;
        }
        pInQueue->Push(std::move(pResponse));
        // The block itself is still returned for processing, while the piece response follows it
        // through the incoming queue.
        return pMsg;
    }
    default:
        // Duplicate, Late, Unsolicited and Refused blocks all end here, and returning null drops
        // them.
        return nullptr;
    }
}

} // namespace TZK::P2P
