/*
 * Two speed-limit messages share one templated class whose only body is two 32-bit values, written
 * and read in the order Fields lists them.
 */
#pragma once

#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// Speed-limit request (0x420) and response (0x421). Understood, never sent; the two values
// carry no meaning for the engine.
template <uint16_t ID>
class TzkP2pSpeedLimitMsg : public NETWORK::TzkNetMsgT<TzkP2pSpeedLimitMsg<ID>> {
public:
    // Each alias passes its own id, so the request and the response register as separate
    // prototypes.
    TzkP2pSpeedLimitMsg() : NETWORK::TzkNetMsgT<TzkP2pSpeedLimitMsg<ID>>(ID) {}

    const char* GetName() const override {
        // The branch is chosen by the template id at compile time; any id other than the two
        // aliased ones falls to the default text.
        switch (ID) {
        case NETWORK::ID_OF_NET_MSG_SPEED_LIMIT_REQUEST:
            return "TzkP2pSpeedLimitRequestMsg";
        case NETWORK::ID_OF_NET_MSG_SPEED_LIMIT_RESPONSE:
            return "TzkP2pSpeedLimitResponseMsg";
        default:
            return "wrong message id, must be wrong on constructor function";
        }
    }

    uint32_t m_nValue1 = 0;
    uint32_t m_nValue2 = 0;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Int(self.m_nValue1);
        a.Int(self.m_nValue2);
    }
};

using TzkP2pSpeedLimitRequestMsg = TzkP2pSpeedLimitMsg<NETWORK::ID_OF_NET_MSG_SPEED_LIMIT_REQUEST>;
using TzkP2pSpeedLimitResponseMsg =
    TzkP2pSpeedLimitMsg<NETWORK::ID_OF_NET_MSG_SPEED_LIMIT_RESPONSE>;

} // namespace P2P
} // namespace TZK
