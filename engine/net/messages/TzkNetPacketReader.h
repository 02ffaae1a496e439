#pragma once

#include "net/messages/TzkNetAddress.h"
#include "net/messages/TzkNetMsgBase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>
#include <zlib.h>

namespace TZK {
namespace NETWORK {

class TzkNetMsgFactory;

enum class TzkNetDecodeStatus {
    Ok,
    NotAMessage,    // empty, or the first byte is not the packet id
    Corrupt,        // not one complete zlib stream
    TooLarge,       // inflates beyond NET_MSG_MAX_SIZE
    TooShort,       // fewer bytes than a header
    NotRegistered,  // no prototype for the id
    LengthMismatch, // header body length + 16 differs from the inflated size
    BadBody,        // the body does not match its layout
};

struct TzkNetDecodeResult {
    std::unique_ptr<TzkNetMsgBase> m_pMsg; // set only with status Ok
    TzkNetDecodeStatus m_Status = TzkNetDecodeStatus::NotAMessage;
    uint16_t m_nMsgId = 0;        // once the header could be read
    uint64_t m_nMsgLength = 0;    // header body length + 16, once the header could be read
    uint32_t m_nPacketLength = 0; // inflated size, once inflated
};

// Turns received packets back into messages. The receive thread owns one: the output buffer
// and the inflate state are made once and reused, and no packet, however it claims to inflate,
// makes it allocate more.
class TzkNetPacketReader {
public:
    explicit TzkNetPacketReader(const TzkNetMsgFactory& factory);
    ~TzkNetPacketReader();
    TzkNetPacketReader(const TzkNetPacketReader&) = delete;
    TzkNetPacketReader& operator=(const TzkNetPacketReader&) = delete;

    // Decodes one whole packet (packet id byte included) received from `from`. The message gets
    // `from` as its source address and the peer channel.
    TzkNetDecodeResult Decode(const uint8_t* packet, size_t length, const TzkNetAddress& from);

private:
    TzkNetDecodeStatus Inflate(const uint8_t* data, size_t length, uint32_t& inflated);

    const TzkNetMsgFactory& m_Factory;
    std::vector<uint8_t> m_Buffer;
    z_stream m_Inflate{};
    bool m_bInflateReady = false;
};

} // namespace NETWORK
} // namespace TZK
