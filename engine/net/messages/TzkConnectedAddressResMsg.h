#pragma once

#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// Sent on every new incoming connection (0x423): the header alone, whose destination address
// tells the receiver under which address it was reached.
class TzkConnectedAddressResMsg : public NETWORK::TzkNetMsgT<TzkConnectedAddressResMsg> {
public:
    TzkConnectedAddressResMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_CONNECTED_ADDR_RESPONSE) {}
    const char* GetName() const override { return "连接成功,回复地址 TzkConnectedAddressResMsg"; }

    template <typename Self, typename Archive> static void Fields(Self&, Archive&) {}
};

} // namespace P2P
} // namespace TZK
