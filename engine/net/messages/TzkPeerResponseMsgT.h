/*
 * One template serves the three tracker answers. Each body is a single 16-bit response code, and
 * the template argument fixes the message id. The three aliases at the end name the only instances
 * the static_assert allows.
 */
#pragma once

#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// A tracker's answer to a register (0x408), logout (0x404) or update (0x40A).
template <uint16_t ID>
class TzkPeerResponseMsgT : public NETWORK::TzkNetMsgT<TzkPeerResponseMsgT<ID>> {
public:
    TzkPeerResponseMsgT() : NETWORK::TzkNetMsgT<TzkPeerResponseMsgT<ID>>(ID) {}

    // Any other id fails to compile, so the two-way choice in GetName covers every instance.
    static_assert(ID == NETWORK::ID_OF_NET_MSG_PEER_LOGOUT_RESPONSE ||
                      ID == NETWORK::ID_OF_NET_MSG_PEER_REGISTER_RESPONSE ||
                      ID == NETWORK::ID_OF_NET_MSG_PEER_UPDATE_RESPONSE,
                  "a tracker response is 0x404, 0x408 or 0x40A");

    // ID is a compile-time constant, so each instance always returns one fixed name. Logout is
    // picked out first, then register is told apart from update.
    const char* GetName() const override {
        if (ID == NETWORK::ID_OF_NET_MSG_PEER_LOGOUT_RESPONSE) {
            return "退出应答 TzkPeerLogoutResMsg";
        }
        return ID == NETWORK::ID_OF_NET_MSG_PEER_REGISTER_RESPONSE
                   ? "注册应答 TzkPeerRegisterResMsg"
                   : "更新应答 TzkPeerUpdateResMsg";
    }

    uint16_t m_nResponseCode = 0; // 0 success, anything else a failure code

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Int(self.m_nResponseCode);
    }
};

using TzkPeerLogoutResMsg = TzkPeerResponseMsgT<NETWORK::ID_OF_NET_MSG_PEER_LOGOUT_RESPONSE>;
using TzkPeerRegisterResMsg = TzkPeerResponseMsgT<NETWORK::ID_OF_NET_MSG_PEER_REGISTER_RESPONSE>;
using TzkPeerUpdateResMsg = TzkPeerResponseMsgT<NETWORK::ID_OF_NET_MSG_PEER_UPDATE_RESPONSE>;

} // namespace P2P
} // namespace TZK
