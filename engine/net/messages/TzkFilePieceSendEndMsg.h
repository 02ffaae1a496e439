#pragma once

#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// End of a piece (or block) transfer (0x422). Understood, never sent; its values carry no
// meaning for the engine.
class TzkFilePieceSendEndMsg : public NETWORK::TzkNetMsgT<TzkFilePieceSendEndMsg> {
public:
    TzkFilePieceSendEndMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_FILE_PIECE_SEND_END) {}
    const char* GetName() const override {
        return "发送文件片(或块)消息结束 TzkFilePieceSendEndMsg";
    }

    uint16_t m_nValue1 = 0;
    uint32_t m_nValue2 = 0;
    uint32_t m_nValue3 = 0;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Int(self.m_nValue1);
        a.Int(self.m_nValue2);
        a.Int(self.m_nValue3);
    }
};

} // namespace P2P
} // namespace TZK
