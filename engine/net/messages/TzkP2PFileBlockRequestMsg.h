#pragma once

#include "net/messages/TzkNetMsgT.h"

namespace TZK {
namespace P2P {

// Asks for one block of a piece (0x41E). Understood, never sent.
class TzkP2PFileBlockRequestMsg : public NETWORK::TzkNetMsgT<TzkP2PFileBlockRequestMsg> {
public:
    TzkP2PFileBlockRequestMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_P2P_BLOCK_REQUEST) {}
    const char* GetName() const override { return "文件片小块数据请求 TzkP2PFileBlockRequestMsg"; }

    CPEER::TzkFileId m_FileKey;
    uint32_t m_nPieceIndex = 0;
    uint32_t m_nBlockIndex = 0;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Key(self.m_FileKey);
        a.Int(self.m_nPieceIndex);
        a.Int(self.m_nBlockIndex);
    }
};

} // namespace P2P
} // namespace TZK
