#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// An engine has finished a file (0x426). Understood, never sent.
class TzkPeerFileDownFinishMsg : public NETWORK::TzkNetMsgT<TzkPeerFileDownFinishMsg> {
public:
    TzkPeerFileDownFinishMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_FILE_DOWN_FINISH_REQUEST) {}
    const char* GetName() const override { return "TzkPeerFileDownFinishMsg"; }

    CORE::TzkDigest m_PeerId;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.PeerId(self.m_PeerId);
    }
};

} // namespace P2P
} // namespace TZK
