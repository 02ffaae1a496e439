/*
 * Declares the peers response: a file key, a 16-bit count, then that many 38-byte peer records.
 * The layout is listed once in Fields, so the writer, reader and sizer archives all follow the
 * same order.
 */
#pragma once

#include "net/messages/TzkNetMsgT.h"
#include "net/messages/TzkPeerRecord.h"

#include <vector>

namespace TZK {
namespace P2P {

// The peers of one file (0x40C).
class TzkPeerInfoResponseMsg : public NETWORK::TzkNetMsgT<TzkPeerInfoResponseMsg> {
public:
    TzkPeerInfoResponseMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_PEERS_RESPONSE) {}
    const char* GetName() const override { return "节点请求应答 TzkPeerInfoResponseMsg"; }

    CPEER::TzkFileId m_FileKey;
    std::vector<TzkPeerRecord> m_Peers; // at most 65535

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Key(self.m_FileKey);
        const uint16_t count = a.Count16(self.m_Peers);
        // The reader checks count × 38 bytes against what is left before it allocates. The writer
        // fails when the vector size differs from count, which includes a count that overflowed to
        // 0. The loop then reads or writes each record's fields in turn.
        a.Items(self.m_Peers, count, TzkPeerRecord::SIZE);
        for (auto& peer : self.m_Peers) {
            TzkPeerRecord::Fields(peer, a);
        }
    }
};

} // namespace P2P
} // namespace TZK
