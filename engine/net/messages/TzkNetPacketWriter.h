#pragma once

#include "core/TzkStream.h"

#include <cstdint>
#include <vector>
#include <zlib.h>

namespace TZK {
namespace NETWORK {

class TzkNetMsgBase;

// Turns messages into packets. Each send thread owns one: its two buffers and its deflate state
// are made once and reused for every message.
class TzkNetPacketWriter {
public:
    TzkNetPacketWriter();
    ~TzkNetPacketWriter();
    TzkNetPacketWriter(const TzkNetPacketWriter&) = delete;
    TzkNetPacketWriter& operator=(const TzkNetPacketWriter&) = delete;

    // Serialises `msg` and compresses it at zlib `level` behind the packet id byte. Returns the
    // packet length, or 0 when the message is larger than NET_MSG_MAX_SIZE, its packet would be,
    // or the level is not one zlib knows. The packet stays valid until the next Encode.
    uint32_t Encode(const TzkNetMsgBase& msg, int level);
    const uint8_t* GetPacket() const { return m_Packet.data(); }

private:
    bool PrepareDeflate(int level);

    TZK::CORE::TzkStream m_Serial;
    std::vector<uint8_t> m_Packet;
    z_stream m_Deflate{};
    int m_nLevel = 0; // the level m_Deflate was made for, while m_bDeflateReady
    bool m_bDeflateReady = false;
};

} // namespace NETWORK
} // namespace TZK
