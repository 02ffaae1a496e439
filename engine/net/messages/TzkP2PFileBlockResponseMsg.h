#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetMsgT.h"

#include <vector>

namespace TZK {
namespace P2P {

// One block of a piece (0x41F): pieces travel as blocks in block mode and are joined again on
// arrival.
class TzkP2PFileBlockResponseMsg : public NETWORK::TzkNetMsgT<TzkP2PFileBlockResponseMsg> {
public:
    TzkP2PFileBlockResponseMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_P2P_BLOCK_RESPONSE) {}
    const char* GetName() const override { return "文件片小块数据应答 TzkP2PFileBlockResponseMsg"; }

    CPEER::TzkFileId m_FileKey;
    uint32_t m_nPieceIndex = 0;
    uint32_t m_nPieceLength = 0; // of the whole piece
    uint32_t m_nBlockIndex = 0;  // within the piece, from 0
    CORE::TzkDigest m_PeerId;    // zero when produced by splitting a piece response
    std::vector<uint8_t> m_Data;
    // Local only: an HTTP worker reports each block it read by its length, without the data.
    uint32_t m_nLocalBlockLength = 0;

    uint32_t GetBlockLength() const {
        return m_Data.empty() ? m_nLocalBlockLength : static_cast<uint32_t>(m_Data.size());
    }

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Key(self.m_FileKey);
        a.Int(self.m_nPieceIndex);
        a.Int(self.m_nPieceLength);
        a.Int(self.m_nBlockIndex);
        const uint32_t length = a.Size32(self.m_Data);
        a.PeerId(self.m_PeerId);
        a.Bytes(self.m_Data, length);
    }

protected:
    // A block from a peer always holds data, and never more than its whole piece.
    bool IsConsistent() const override {
        return !m_Data.empty() && m_Data.size() <= m_nPieceLength;
    }
};

} // namespace P2P
} // namespace TZK
