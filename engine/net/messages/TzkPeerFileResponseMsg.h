#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetMsgT.h"

#include <vector>

namespace TZK {
namespace P2P {

// A peer's piece map of one file (0x40E).
class TzkPeerFileResponseMsg : public NETWORK::TzkNetMsgT<TzkPeerFileResponseMsg> {
public:
    TzkPeerFileResponseMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_PEER_FILE_RESPONSE) {}
    const char* GetName() const override { return "回复文件片信息 TzkPeerFileResponseMsg"; }

    CPEER::TzkFileId m_FileKey;
    CORE::TzkDigest m_PeerId; // the answering peer
    std::vector<uint8_t> m_PieceMap;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Key(self.m_FileKey);
        a.PeerId(self.m_PeerId);
        a.Bytes(self.m_PieceMap, a.Size32(self.m_PieceMap));
    }
};

} // namespace P2P
} // namespace TZK
