#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// Asks the receiver to stop (0x424) or restart (0x425) sending piece data to the engine named.
template <uint16_t ID> class TzkPeerSendData : public NETWORK::TzkNetMsgT<TzkPeerSendData<ID>> {
public:
    TzkPeerSendData() : NETWORK::TzkNetMsgT<TzkPeerSendData<ID>>(ID) {}

    const char* GetName() const override {
        switch (ID) {
        case NETWORK::ID_OF_NET_MSG_PAUSE_SEND_DATA_REQUEST:
            return "TzkPeerPauseSendData";
        case NETWORK::ID_OF_NET_MSG_RESUME_SEND_DATA_REQUEST:
            return "TzkPeerResumeSendData";
        default:
            return "no valid msg";
        }
    }

    CORE::TzkDigest m_PeerId;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.PeerId(self.m_PeerId);
    }
};

using TzkPeerPauseSendData = TzkPeerSendData<NETWORK::ID_OF_NET_MSG_PAUSE_SEND_DATA_REQUEST>;
using TzkPeerResumeSendData = TzkPeerSendData<NETWORK::ID_OF_NET_MSG_RESUME_SEND_DATA_REQUEST>;

} // namespace P2P
} // namespace TZK
