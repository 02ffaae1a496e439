/*
 * One class, templated on its id, serves seven hole-punching and NAT-check messages. The aliases
 * below name each id, and each alias is a distinct type, so each gets its own prototype and clone.
 * All seven carry the same body: two peer ids, a flag and three addresses, in that order for
 * writing, reading and sizing alike.
 */
#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// Hole punching and NAT check (0x411 to 0x417). What the three addresses mean depends on the id.
// The engine sends both peer ids as zero bytes and every address it does not set unassigned.
template <uint16_t ID> class TzkP2PStun : public NETWORK::TzkNetMsgT<TzkP2PStun<ID>> {
public:
    // The id passed to the base is the one the factory keys this prototype by.
    TzkP2PStun() : NETWORK::TzkNetMsgT<TzkP2PStun<ID>>(ID) {}

    const char* GetName() const override {
        // ID is a template constant, so each instantiation always takes the same branch. The
        // default serves only ids outside the seven aliases.
        switch (ID) {
        case NETWORK::ID_OF_NET_MSG_PEER_P2P_REQUEST_CTOS:
            return "客户端对服务端的打洞请求 TzkPeerP2PStunReqCtoS";
        case NETWORK::ID_OF_NET_MSG_PEER_P2P_REQUEST_STOC:
            return "服务器对客户端的打洞请求 TzkPeerP2PStunReqStoC";
        case NETWORK::ID_OF_NET_MSG_PEER_P2P_REQUEST_CTOC:
            return "客户端对客户端的打洞请求 TzkPeerP2PStunReqCtoC";
        case NETWORK::ID_OF_NET_MSG_PEER_P2P_RESPONSE_CTOC:
            return "客户端对客户端的打洞回复 TzkPeerP2PStunResCtoC";
        case NETWORK::ID_OF_NET_MSG_PEER_P2P_RESPONSE_STOC:
            return "服务器对客户端的打洞请求回复TzkPeerP2PStunResStoC";
        case NETWORK::ID_OF_NET_MSG_PEER_P2P_NATCHECK_REQ:
            return "NAT类型检测请求 TzkP2PNATCheckReq";
        case NETWORK::ID_OF_NET_MSG_PEER_P2P_NATCHECK_RES:
            return "NAT类型检测回复 TzkP2PNATCheckRes";
        default:
            return "TzkP2PStun";
        }
    }

    CORE::TzkDigest m_StarterId; // the engine that starts the exchange
    CORE::TzkDigest m_OtherId;
    uint16_t m_nFlag = 0;
    NETWORK::TzkNetAddress m_Address1;
    NETWORK::TzkNetAddress m_Address2;
    NETWORK::TzkNetAddress m_Address3;

    // Changing this order changes the wire layout of all seven messages at once, because they
    // share it.
    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.PeerId(self.m_StarterId);
        a.PeerId(self.m_OtherId);
        a.Int(self.m_nFlag);
        a.Address(self.m_Address1);
        a.Address(self.m_Address2);
        a.Address(self.m_Address3);
    }
};

using TzkPeerP2PStunReqCtoS = TzkP2PStun<NETWORK::ID_OF_NET_MSG_PEER_P2P_REQUEST_CTOS>;
using TzkPeerP2PStunReqStoC = TzkP2PStun<NETWORK::ID_OF_NET_MSG_PEER_P2P_REQUEST_STOC>;
using TzkPeerP2PStunReqCtoC = TzkP2PStun<NETWORK::ID_OF_NET_MSG_PEER_P2P_REQUEST_CTOC>;
using TzkPeerP2PStunResCtoC = TzkP2PStun<NETWORK::ID_OF_NET_MSG_PEER_P2P_RESPONSE_CTOC>;
using TzkPeerP2PStunResStoC = TzkP2PStun<NETWORK::ID_OF_NET_MSG_PEER_P2P_RESPONSE_STOC>;
using TzkP2PNATCheckReq = TzkP2PStun<NETWORK::ID_OF_NET_MSG_PEER_P2P_NATCHECK_REQ>;
using TzkP2PNATCheckRes = TzkP2PStun<NETWORK::ID_OF_NET_MSG_PEER_P2P_NATCHECK_RES>;

} // namespace P2P
} // namespace TZK
