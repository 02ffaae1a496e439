/*
 * Keeps one prototype message per message id and hands out copies of them for incoming packets.
 * RegisterAll fills the table through Register, which keys each prototype by the id that prototype
 * reports. Create later looks an id up and returns the prototype's Clone, so the caller owns a new
 * object and the stored prototype is never handed out. The table must be filled before Create is
 * relied on, because an id with no prototype yields null.
 */
#include "net/messages/TzkNetMsgFactory.h"

#include "net/messages/TzkConnectedAddressResMsg.h"
#include "net/messages/TzkFilePieceSendEndMsg.h"
#include "net/messages/TzkP2PFileBlockRequestMsg.h"
#include "net/messages/TzkP2PFileBlockResponseMsg.h"
#include "net/messages/TzkP2PStun.h"
#include "net/messages/TzkP2PStunResultReqMsg.h"
#include "net/messages/TzkP2pSpeedLimitMsg.h"
#include "net/messages/TzkPeerAliveMsg.h"
#include "net/messages/TzkPeerFileDownFinishMsg.h"
#include "net/messages/TzkPeerFileRequestMsg.h"
#include "net/messages/TzkPeerFileResponseMsg.h"
#include "net/messages/TzkPeerInfoRequestMsg.h"
#include "net/messages/TzkPeerInfoResponseMsg.h"
#include "net/messages/TzkPeerLogoutMsg.h"
#include "net/messages/TzkPeerPieceRequestMsg.h"
#include "net/messages/TzkPeerPieceResponseMsg.h"
#include "net/messages/TzkPeerRegisterMsg.h"
#include "net/messages/TzkPeerResponseMsgT.h"
#include "net/messages/TzkPeerSendData.h"

namespace TZK {
namespace NETWORK {

bool TzkNetMsgFactory::Register(std::unique_ptr<TzkNetMsgBase> prototype) {
    // A null prototype has no id to key by, so it is refused before GetMsgId is called.
    if (!prototype) {
        return false;
    }
    const uint16_t msgId = prototype->GetMsgId();
    // emplace never replaces an entry: when the id is already taken, .second is false and the
    // earlier prototype stays registered.
    return m_Prototypes.emplace(msgId, std::move(prototype)).second;
}

// Return values are ignored here, so when two classes report the same id only the first is kept,
// and a second call to RegisterAll changes nothing.
void TzkNetMsgFactory::RegisterAll() {
    using namespace TZK::P2P;
    Register(std::make_unique<TzkPeerAliveMsgReq>());
    Register(std::make_unique<TzkPeerAliveMsgRes>());
    Register(std::make_unique<TzkPeerLogoutMsg>());
    Register(std::make_unique<TzkPeerLogoutResMsg>());
    Register(std::make_unique<TzkPeerRegisterMsg>());
    Register(std::make_unique<TzkPeerRegisterResMsg>());
    Register(std::make_unique<TzkPeerUpdateMsg>());
    Register(std::make_unique<TzkPeerUpdateResMsg>());
    Register(std::make_unique<TzkPeerInfoRequestMsg>());
    Register(std::make_unique<TzkPeerInfoResponseMsg>());
    Register(std::make_unique<TzkPeerFileRequestMsg>());
    Register(std::make_unique<TzkPeerFileResponseMsg>());
    Register(std::make_unique<TzkPeerPieceRequestMsg>());
    Register(std::make_unique<TzkPeerPieceResponseMsg>());
    Register(std::make_unique<TzkPeerP2PStunReqCtoS>());
    Register(std::make_unique<TzkPeerP2PStunReqStoC>());
    Register(std::make_unique<TzkPeerP2PStunReqCtoC>());
    Register(std::make_unique<TzkPeerP2PStunResCtoC>());
    Register(std::make_unique<TzkPeerP2PStunResStoC>());
    Register(std::make_unique<TzkP2PNATCheckReq>());
    Register(std::make_unique<TzkP2PNATCheckRes>());
    Register(std::make_unique<TzkP2PStunResultReqMsg>());
    Register(std::make_unique<TzkP2PFileBlockRequestMsg>());
    Register(std::make_unique<TzkP2PFileBlockResponseMsg>());
    Register(std::make_unique<TzkP2pSpeedLimitRequestMsg>());
    Register(std::make_unique<TzkP2pSpeedLimitResponseMsg>());
    Register(std::make_unique<TzkFilePieceSendEndMsg>());
    Register(std::make_unique<TzkConnectedAddressResMsg>());
    Register(std::make_unique<TzkPeerPauseSendData>());
    Register(std::make_unique<TzkPeerResumeSendData>());
    Register(std::make_unique<TzkPeerFileDownFinishMsg>());
}

std::unique_ptr<TzkNetMsgBase> TzkNetMsgFactory::Create(uint16_t msgId) const {
    const auto found = m_Prototypes.find(msgId);
    // An id with no prototype, such as one sent by a peer that uses an unknown message, gives
    // nullptr rather than an exception.
    return found == m_Prototypes.end() ? nullptr : found->second->Clone();
}

} // namespace NETWORK
} // namespace TZK
