#pragma once

#include "core/TzkObjectCount.h"
#include "net/transport/TzkNetPeerPlusInterface.h"
#include "storage/Gp2pCacheFileList.h"

#include <cstdint>
#include <memory>

namespace TZK::P2P {

// The block-mode plug-in of the network peer. On the way out it notes which piece was asked of
// which peer and replaces a successful piece response by its block responses on the data send
// queue; on the way in it collects the blocks of the pieces asked for and joins each piece once
// its last block arrived. The joined piece response goes to the incoming queue behind the block
// that completed it, so that every block reaches the session and is counted like the others;
// without a queue it replaces that block. Blocks nobody asked for, blocks that do not fit their
// piece, repeated blocks and blocks of a piece rebuilt already are dropped.
class TzkSmPeice : public NETWORK::TzkNetPeerPlusInterface, public TzkObjectCountT<TzkSmPeice> {
public:
    explicit TzkSmPeice(uint32_t nBlockSize,
                        uint64_t nMaxHeldBytes = Gp2pCacheFileList::kDefaultMaxHeldBytes);

    std::unique_ptr<NETWORK::TzkNetMsgBase>
    OnSendMsg(std::unique_ptr<NETWORK::TzkNetMsgBase> pMsg, NETWORK::TzkNetMsgQueue* pInQueue,
              NETWORK::TzkNetMsgQueue* pDataSendQueue) override;
    std::unique_ptr<NETWORK::TzkNetMsgBase>
    OnRecvMsg(std::unique_ptr<NETWORK::TzkNetMsgBase> pMsg, bool bBlockMode,
              NETWORK::TzkNetMsgQueue* pInQueue, NETWORK::TzkNetMsgQueue* pDataSendQueue) override;
    void DropPiece(const CPEER::TzkFileId& key, uint32_t nPieceIndex) override;

    const Gp2pCacheFileList& GetCacheFileList() const { return m_List; }

private:
    // NOLINTBEGIN(bugprone-reserved-identifier)
    std::unique_ptr<NETWORK::TzkNetMsgBase>
    _SendPieceResponse(std::unique_ptr<NETWORK::TzkNetMsgBase> pMsg,
                       NETWORK::TzkNetMsgQueue* pDataSendQueue);
    std::unique_ptr<NETWORK::TzkNetMsgBase>
    _ReceiveBlock(std::unique_ptr<NETWORK::TzkNetMsgBase> pMsg, NETWORK::TzkNetMsgQueue* pInQueue);
    // NOLINTEND(bugprone-reserved-identifier)

    Gp2pCacheFileList m_List;
};

} // namespace TZK::P2P
