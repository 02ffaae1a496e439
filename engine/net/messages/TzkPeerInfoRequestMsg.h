#pragma once

#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// Asks a tracker or another engine for the peers of one file (0x40B).
class TzkPeerInfoRequestMsg : public NETWORK::TzkNetMsgT<TzkPeerInfoRequestMsg> {
public:
    TzkPeerInfoRequestMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_PEERS_REQUEST) {}
    const char* GetName() const override { return "节点请求 TzkPeerInfoRequestMsg"; }

    CPEER::TzkFileId m_FileKey;
    uint16_t m_nCount = 0; // the requesting torrent's count value
    uint16_t m_nNatType = 0;
    NETWORK::TzkNetAddress m_OuterAddress1;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Key(self.m_FileKey);
        a.Int(self.m_nCount);
        a.Int(self.m_nNatType);
        a.Address(self.m_OuterAddress1);
    }
};

} // namespace P2P
} // namespace TZK
