#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// Keep-alive between an engine and its tracker (0x401 request, 0x402 response).
template <uint16_t ID> class TzkPeerAliveMsg : public NETWORK::TzkNetMsgT<TzkPeerAliveMsg<ID>> {
public:
    TzkPeerAliveMsg() : NETWORK::TzkNetMsgT<TzkPeerAliveMsg<ID>>(ID) {}

    const char* GetName() const override {
        switch (ID) {
        case NETWORK::ID_OF_NET_MSG_ALIVE_REQUEST:
            return "心跳包请求 TzkPeerAliveMsgReq";
        case NETWORK::ID_OF_NET_MSG_ALIVE_RESPONSE:
            return "心跳包应答 TzkPeerAliveMsgRes";
        default:
            return "心跳包 TzkRequestAliveMsg";
        }
    }

    CORE::TzkDigest m_PeerId; // the sending engine; echoed by the tracker
    // Unassigned in the request; in the response the tracker's address as the peer addressed it.
    NETWORK::TzkNetAddress m_TrackerAddress;
    uint32_t m_nReserved1 = 0;
    uint32_t m_nReserved2 = 0;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.PeerId(self.m_PeerId);
        a.Address(self.m_TrackerAddress);
        a.Int(self.m_nReserved1);
        a.Int(self.m_nReserved2);
    }
};

using TzkPeerAliveMsgReq = TzkPeerAliveMsg<NETWORK::ID_OF_NET_MSG_ALIVE_REQUEST>;
using TzkPeerAliveMsgRes = TzkPeerAliveMsg<NETWORK::ID_OF_NET_MSG_ALIVE_RESPONSE>;

} // namespace P2P
} // namespace TZK
