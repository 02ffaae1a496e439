#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// Reports the outcome of one hole-punching record to the tracker (0x41A).
class TzkP2PStunResultReqMsg : public NETWORK::TzkNetMsgT<TzkP2PStunResultReqMsg> {
public:
    TzkP2PStunResultReqMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_P2P_STUN_RESULT_REQUEST) {}
    const char* GetName() const override { return "打洞结果 TzkP2PStunResult"; }

    CORE::TzkDigest m_PeerIdA; // this engine
    NETWORK::TzkNetAddress m_AddressA;
    CORE::TzkDigest m_PeerIdB; // the remote engine
    NETWORK::TzkNetAddress m_AddressB;
    uint32_t m_nStartTime = 0;  // seconds since 1970
    uint32_t m_nResultTime = 0; // seconds since 1970
    uint8_t m_nSuccess = 0;
    uint8_t m_nDigCount = 0;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.PeerId(self.m_PeerIdA);
        a.Address(self.m_AddressA);
        a.PeerId(self.m_PeerIdB);
        a.Address(self.m_AddressB);
        a.Int(self.m_nStartTime);
        a.Int(self.m_nResultTime);
        a.Int(self.m_nSuccess);
        a.Int(self.m_nDigCount);
    }
};

} // namespace P2P
} // namespace TZK
