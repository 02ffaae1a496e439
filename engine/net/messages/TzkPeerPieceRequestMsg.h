#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetMsgT.h"

#include <string>
#include <vector>

namespace TZK {
namespace P2P {

// Asks a peer for one piece (0x40F); also the job an HTTP worker carries out locally.
class TzkPeerPieceRequestMsg : public NETWORK::TzkNetMsgT<TzkPeerPieceRequestMsg> {
public:
    TzkPeerPieceRequestMsg() : TzkNetMsgT(NETWORK::ID_OF_NET_MSG_PEER_PIECE_REQUEST) {}
    const char* GetName() const override { return "请求文件片 TzkPeerPieceRequestMsg"; }

    CPEER::TzkFileId m_FileKey;
    CORE::TzkDigest m_RequesterId;
    uint32_t m_nPieceIndex = 0;
    uint32_t m_nPeerValue = 0; // copied from the asked peer's registry entry
    uint32_t m_nReserved1 = 0;
    CORE::TzkDigest m_AskedPeerId;
    uint32_t m_nReserved2 = 0;

    // Local only, never on the wire: what an HTTP worker needs to fetch the piece, and the
    // addresses it writes back so that a failure names the mirror.
    uint32_t m_nPieceSize = 0;
    uint32_t m_nDataLength = 0; // the piece size, or less for the last piece of a file
    CORE::TzkDigest m_PieceDigest;
    std::string m_strUrl;
    // Every mirror URL of the file in use: the worker fetches from one of them (m_strUrl
    // then names it). Empty: m_strUrl only.
    std::vector<std::string> m_mirrorUrls;
    std::string m_strServerAddress;
    std::string m_strPeerAddress;
    uint64_t m_nRequestId = 0; // the download record's request, carried into the answer

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Key(self.m_FileKey);
        a.PeerId(self.m_RequesterId);
        a.Int(self.m_nPieceIndex);
        a.Int(self.m_nPeerValue);
        a.Int(self.m_nReserved1);
        a.PeerId(self.m_AskedPeerId);
        a.Int(self.m_nReserved2);
    }
};

} // namespace P2P
} // namespace TZK
