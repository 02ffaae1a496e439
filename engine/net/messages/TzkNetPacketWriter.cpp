/*
 * Serialises a message into a reused stream and deflates it into a packet buffer whose first byte
 * is the fixed packet id. Encode drives both steps, and PrepareDeflate keeps one deflate state
 * alive across messages.
 */
#include "net/messages/TzkNetPacketWriter.h"

#include "net/messages/TzkNetMsgBase.h"
#include "net/messages/TzkNetPacket.h"

namespace TZK {
namespace NETWORK {

TzkNetPacketWriter::TzkNetPacketWriter() : m_Packet(NET_MSG_MAX_SIZE) {
    m_Serial.Allocate(NET_MSG_MAX_SIZE);
    // This byte is written once: deflate output starts at index 1, so it is never overwritten.
    m_Packet[0] = NET_MSG_PACKET_ID;
}

TzkNetPacketWriter::~TzkNetPacketWriter() {
    if (m_bDeflateReady) {
        deflateEnd(&m_Deflate);
    }
}

bool TzkNetPacketWriter::PrepareDeflate(int level) {
    // At the same level a reset reuses the state; a new level needs a fresh init.
    if (m_bDeflateReady && level == m_nLevel) {
        return deflateReset(&m_Deflate) == Z_OK;
    }
    if (m_bDeflateReady) {
        deflateEnd(&m_Deflate);
        m_bDeflateReady = false;
    }
    m_Deflate = z_stream{};
    if (deflateInit(&m_Deflate, level) != Z_OK) {
        return false;
    }
    m_nLevel = level;
    m_bDeflateReady = true;
    return true;
}

uint32_t TzkNetPacketWriter::Encode(const TzkNetMsgBase& msg, int level) {
    const uint32_t length = msg.Serialize(m_Serial);
    if (length == 0 || !PrepareDeflate(level)) {
        return 0;
    }
    m_Deflate.next_in = m_Serial.GetBuffer();
    m_Deflate.avail_in = length;
    m_Deflate.next_out = m_Packet.data() + 1;
    m_Deflate.avail_out = static_cast<uInt>(m_Packet.size() - 1);
    if (deflate(&m_Deflate, Z_FINISH) != Z_STREAM_END) {
        return 0;
    }
    // One is added for the id byte, so 300 compressed bytes give a 301-byte packet.
    return static_cast<uint32_t>(m_Deflate.total_out + 1);
}

} // namespace NETWORK
} // namespace TZK
