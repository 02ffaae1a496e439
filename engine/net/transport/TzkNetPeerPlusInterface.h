#pragma once

#include "config/TzkFileId.h"
#include "net/messages/TzkNetMsgBase.h"
#include "net/transport/TzkNetMsgQueue.h"

#include <cstdint>
#include <memory>

namespace TZK {
namespace NETWORK {

// A plug-in of the network peer: it sees every message on its way out and on its way in and may
// replace it, hold it back or let it pass.
class TzkNetPeerPlusInterface {
public:
    virtual ~TzkNetPeerPlusInterface() = default;

    // An outgoing message; returns what is to be queued for sending, or null. Messages the
    // plug-in produces instead go to pDataSendQueue (may be null).
    virtual std::unique_ptr<TzkNetMsgBase> OnSendMsg(std::unique_ptr<TzkNetMsgBase> pMsg,
                                                     TzkNetMsgQueue* pInQueue,
                                                     TzkNetMsgQueue* pDataSendQueue) = 0;
    // An incoming message; returns what is to be dispatched, or null. Messages the plug-in
    // makes on the way in go to pInQueue (may be null), to be dispatched after the returned one.
    virtual std::unique_ptr<TzkNetMsgBase> OnRecvMsg(std::unique_ptr<TzkNetMsgBase> pMsg,
                                                     bool bBlockMode, TzkNetMsgQueue* pInQueue,
                                                     TzkNetMsgQueue* pDataSendQueue) = 0;
    // Forgets what the plug-in holds of a piece, so that its next download is taken afresh
    // (the piece failed its check, or the final check cleared it).
    virtual void DropPiece(const CPEER::TzkFileId& key, uint32_t nPieceIndex) = 0;
};

} // namespace NETWORK
} // namespace TZK
