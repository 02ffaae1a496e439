#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetAddress.h"

#include <cstdint>

namespace TZK {
namespace P2P {

// One peer in a peers response: 38 bytes on the wire, the fields the client-peer registry keeps
// for a peer.
struct TzkPeerRecord {
    static constexpr uint32_t SIZE = 38;

    NETWORK::TzkNetAddress m_FirstAddress;  // where the peer is reached
    NETWORK::TzkNetAddress m_SecondAddress; // the peer's local socket address
    CORE::TzkDigest m_PeerId;
    uint32_t m_nValue = 0;
    uint16_t m_nNatType = 0;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Address(self.m_FirstAddress);
        a.Address(self.m_SecondAddress);
        a.PeerId(self.m_PeerId);
        a.Int(self.m_nValue);
        a.Int(self.m_nNatType);
    }
};

} // namespace P2P
} // namespace TZK
