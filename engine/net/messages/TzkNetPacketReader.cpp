/*
 * Turns one received packet into a message. It checks the leading packet id byte, inflates the
 * rest into a reused buffer, and reads the message id and body length from the header. It then
 * gets a fresh message from the factory and deserialises the inflated bytes into it. Each failure
 * stops with its own status, and a message is returned only when every step succeeds.
 */
#include "net/messages/TzkNetPacketReader.h"

#include "core/TzkStream.h"
#include "net/messages/TzkNetMsgFactory.h"
#include "net/messages/TzkNetPacket.h"

namespace TZK {
namespace NETWORK {

TzkNetPacketReader::TzkNetPacketReader(const TzkNetMsgFactory& factory)
    : m_Factory(factory), m_Buffer(NET_MSG_MAX_SIZE) {
    // A failed init is recorded rather than thrown, and every later Inflate then reports Corrupt.
    m_bInflateReady = inflateInit(&m_Inflate) == Z_OK;
}

TzkNetPacketReader::~TzkNetPacketReader() {
    if (m_bInflateReady) {
        inflateEnd(&m_Inflate);
    }
}

TzkNetDecodeStatus TzkNetPacketReader::Inflate(const uint8_t* data, size_t length,
                                               uint32_t& inflated) {
    // Resetting keeps the allocated inflate state between packets. A length above UINT32_MAX would
    // not fit zlib's uInt input count.
    if (!m_bInflateReady || inflateReset(&m_Inflate) != Z_OK || length > UINT32_MAX) {
        return TzkNetDecodeStatus::Corrupt;
    }
    m_Inflate.next_in = const_cast<Bytef*>(data);
    m_Inflate.avail_in = static_cast<uInt>(length);
    m_Inflate.next_out = m_Buffer.data();
    m_Inflate.avail_out = static_cast<uInt>(m_Buffer.size());
    // A single Z_FINISH call writes into the fixed buffer, so the output can never exceed
    // NET_MSG_MAX_SIZE.
    const int result = inflate(&m_Inflate, Z_FINISH);
    if (result == Z_STREAM_END) {
        inflated = static_cast<uint32_t>(m_Inflate.total_out);
        // One packet is one stream: bytes after its end are not ours to guess about.
        return m_Inflate.avail_in == 0 ? TzkNetDecodeStatus::Ok : TzkNetDecodeStatus::Corrupt;
    }
    // A full output buffer without reaching the stream end means the data would inflate past the
    // buffer.
    if (result == Z_BUF_ERROR && m_Inflate.avail_out == 0) {
        return TzkNetDecodeStatus::TooLarge;
    }
    return TzkNetDecodeStatus::Corrupt;
}

TzkNetDecodeResult TzkNetPacketReader::Decode(const uint8_t* packet, size_t length,
                                              const TzkNetAddress& from) {
    TzkNetDecodeResult result;
    if (packet == nullptr || length == 0 || packet[0] != NET_MSG_PACKET_ID) {
        return result;
    }
    uint32_t size = 0;
    result.m_Status = Inflate(packet + 1, length - 1, size);
    if (result.m_Status != TzkNetDecodeStatus::Ok) {
        return result;
    }
    result.m_nPacketLength = size;
    if (size < TzkNetMsgBase::HEADER_SIZE) {
        result.m_Status = TzkNetDecodeStatus::TooShort;
        return result;
    }
    const uint8_t* header = m_Buffer.data();
    // The header is little-endian, with the id in bytes 0 and 1 and the body length in bytes 4 to
    // 7. For example, bytes 64 00 00 00 give a body of 100 and a message length of 116.
    result.m_nMsgId = static_cast<uint16_t>(header[0] | header[1] << 8);
    const uint32_t bodyLength = static_cast<uint32_t>(header[4]) | header[5] << 8 |
                                header[6] << 16 | static_cast<uint32_t>(header[7]) << 24;
    // The length is widened to 64 bits, so a body length near UINT32_MAX plus the header cannot
    // wrap to a small value that matches the size.
    result.m_nMsgLength = uint64_t{bodyLength} + TzkNetMsgBase::HEADER_SIZE;

    std::unique_ptr<TzkNetMsgBase> msg = m_Factory.Create(result.m_nMsgId);
    if (!msg) {
        result.m_Status = TzkNetDecodeStatus::NotRegistered;
        return result;
    }
    if (result.m_nMsgLength != size) {
        result.m_Status = TzkNetDecodeStatus::LengthMismatch;
        return result;
    }
    TZK::CORE::TzkStream stream(m_Buffer.data(), size);
    if (!msg->Deserialize(stream)) {
        result.m_Status = TzkNetDecodeStatus::BadBody;
        return result;
    }
    msg->m_AddrFrom = from;
    msg->m_nChannel = MSG_CHANNEL_PEER;
    result.m_pMsg = std::move(msg);
    return result;
}

} // namespace NETWORK
} // namespace TZK
