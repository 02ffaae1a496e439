#pragma once

#include "net/messages/TzkNetMsgT.h"

#include <string>
#include <vector>

namespace TZK {
namespace P2P {

// One piece (0x410), from a peer or produced locally by an HTTP worker. An answer with result
// MSG_INVALID or MSG_REEUEST_OVERFLOW carries no data.
class TzkPeerPieceResponseMsg : public NETWORK::TzkNetMsgT<TzkPeerPieceResponseMsg> {
public:
    TzkPeerPieceResponseMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_PEER_PIECE_RESPONSE) {}
    const char* GetName() const override { return "回复文件片 TzkPeerPieceResponseMsg"; }

    CPEER::TzkFileId m_FileKey;
    uint32_t m_nPieceIndex = 0;
    std::vector<uint8_t> m_Data;

    // Local only, never on the wire: the outcome of an HTTP worker's request (206 success;
    // 100, 404 or 101 failure) and the mirror it came from.
    int32_t m_nHttpStatus = 0;
    std::string m_strServerAddress;
    std::string m_strPeerAddress;
    std::string m_strUrl;
    uint64_t m_nRequestId = 0; // the request answered; 0 when unknown (answers of peers)

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Key(self.m_FileKey);
        a.Int(self.m_nPieceIndex);
        a.Bytes(self.m_Data, a.Size32(self.m_Data));
    }
};

} // namespace P2P
} // namespace TZK
