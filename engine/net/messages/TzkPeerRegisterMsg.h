#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetMsgT.h"
#include "net/messages/TzkPeerFileRecord.h"

#include <vector>

namespace TZK {
namespace P2P {

// An engine announces itself and its files to a tracker (0x407); the update (0x409) carries the
// same fields plus its byte counts.
class TzkPeerRegisterMsg : public NETWORK::TzkNetMsgT<TzkPeerRegisterMsg> {
public:
    TzkPeerRegisterMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_PEER_REGISTER_REQUEST) {}
    const char* GetName() const override { return "节点登记注册 TzkPeerRegisterMsg"; }

    NETWORK::TzkNetAddress m_LocalAddress;  // the address the engine's socket is bound to
    NETWORK::TzkNetAddress m_OuterAddress1; // from the NAT check
    NETWORK::TzkNetAddress m_OuterAddress2;
    CORE::TzkDigest m_PeerId;
    uint16_t m_nReserved1 = 0;
    uint16_t m_nReserved2 = 0;
    uint16_t m_nNatType = 0;
    uint64_t m_nUploadedBytes = 0;          // update only
    uint64_t m_nReceivedBytes = 0;          // update only
    std::vector<TzkPeerFileRecord> m_Files; // at most 65535

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Address(self.m_LocalAddress);
        a.Address(self.m_OuterAddress1);
        a.Address(self.m_OuterAddress2);
        a.PeerId(self.m_PeerId);
        a.Int(self.m_nReserved1);
        a.Int(self.m_nReserved2);
        a.Int(self.m_nNatType);
        a.Int(self.m_nUploadedBytes);
        a.Int(self.m_nReceivedBytes);
        const uint16_t count = a.Count16(self.m_Files);
        a.Items(self.m_Files, count, TzkPeerFileRecord::SIZE);
        for (auto& file : self.m_Files) {
            TzkPeerFileRecord::Fields(file, a);
        }
    }

protected:
    explicit TzkPeerRegisterMsg(uint16_t msgId) : TzkNetMsgT(msgId) {}
};

class TzkPeerUpdateMsg : public NETWORK::TzkNetMsgT<TzkPeerUpdateMsg, TzkPeerRegisterMsg> {
    using Base = NETWORK::TzkNetMsgT<TzkPeerUpdateMsg, TzkPeerRegisterMsg>;

public:
    TzkPeerUpdateMsg() : Base(NETWORK::ID_OF_NET_MSG_PEER_UPDATE_REQUEST) {}
    const char* GetName() const override { return "节点信息更新 TzkPeerUpdateMsg"; }
};

} // namespace P2P
} // namespace TZK
