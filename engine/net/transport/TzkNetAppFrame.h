#pragma once

#include "net/transport/TzkMsgHandler.h"

namespace TZK {
namespace NETWORK {

// The application behind the network peer: every message that reaches it from a work thread or
// from a local delivery arrives through OnMessage. A message no handler takes is simply
// destroyed by the caller afterwards.
class TzkNetAppFrame : public TzkMsgHandler {
public:
    // True when a handler took the message. The message stays the caller's.
    bool OnMessage(TzkNetMsgBase* pMsg, TzkNetPeer* pPeer) { return Handle(pMsg, pPeer); }
};

} // namespace NETWORK
} // namespace TZK
