/*
 * A logout request whose body holds only the leaving engine's peer id, written at the digest's
 * fixed length.
 */
#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// An engine leaves its tracker (0x403).
class TzkPeerLogoutMsg : public NETWORK::TzkNetMsgT<TzkPeerLogoutMsg> {
public:
    TzkPeerLogoutMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_PEER_LOGOUT_REQUEST) {}
    const char* GetName() const override { return "TzkPeerLogoutMsg"; }

    CORE::TzkDigest m_PeerId;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.PeerId(self.m_PeerId);
    }
};

} // namespace P2P
} // namespace TZK
