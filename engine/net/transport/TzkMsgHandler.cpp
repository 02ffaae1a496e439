/*
 * Runs the one-time table fill before each dispatch. The base class fills nothing and dispatches
 * nothing, so derived handlers override both.
 */
#include "net/transport/TzkMsgHandler.h"

namespace TZK {
namespace NETWORK {

bool TzkMsgHandler::Handle(TzkNetMsgBase* pMsg, TzkNetPeer* pPeer) {
    std::call_once(m_mapPrepared, [this] { _M_PrepareMsgMap(); });
    return Dispatch(pMsg, pPeer);
}

bool TzkMsgHandler::Dispatch(TzkNetMsgBase* /*pMsg*/, TzkNetPeer* /*pPeer*/) {
    return false;
}

void TzkMsgHandler::_M_PrepareMsgMap() {} // NOLINT(bugprone-reserved-identifier)

} // namespace NETWORK
} // namespace TZK
