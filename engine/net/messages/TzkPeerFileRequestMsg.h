#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// Asks a peer for its piece map of one file (0x40D).
class TzkPeerFileRequestMsg : public NETWORK::TzkNetMsgT<TzkPeerFileRequestMsg> {
public:
    TzkPeerFileRequestMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_PEER_FILE_REQUEST) {}
    const char* GetName() const override { return "请求文件片信息 TzkRequestPeerFileMsg"; }

    CORE::TzkDigest m_PeerId; // the peer asked
    CPEER::TzkFileId m_FileKey;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.PeerId(self.m_PeerId);
        a.Key(self.m_FileKey);
    }
};

} // namespace P2P
} // namespace TZK
