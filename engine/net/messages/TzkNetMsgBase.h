#pragma once

#include "net/messages/TzkNetAddress.h"
#include "net/messages/TzkNetMsgIds.h"

#include <cstdint>
#include <memory>

namespace TZK {
namespace CORE {
class TzkStream;
}
namespace NETWORK {

class TzkWireReader;
class TzkWireSizer;
class TzkWireWriter;

// One message of the peer protocol: a 16-byte header (id, magic, body length, result,
// destination address) followed by the body of its class.
class TzkNetMsgBase {
public:
    static constexpr uint32_t HEADER_SIZE = 16;
    static constexpr uint16_t MAGIC = 0x6B80;

    virtual ~TzkNetMsgBase() = default;

    // Writes header and body from the start of the stream. Returns the stream's data length, or
    // 0 when the message does not fit (the stream then holds a partial message).
    uint32_t Serialize(TZK::CORE::TzkStream& stream) const;
    // Reads a whole message from the start of the stream. True only when the header names this
    // class's id, the header's body length equals the bytes that follow it, and the body reads
    // exactly those bytes, every count and length checked against what is left before use.
    // The source address and channel are left as they are.
    bool Deserialize(TZK::CORE::TzkStream& stream);
    virtual std::unique_ptr<TzkNetMsgBase> Clone() const = 0;
    // Header plus body, in bytes.
    uint64_t GetLength() const { return HEADER_SIZE + GetBodyLength(); }
    uint64_t GetBodyLength() const;
    // Display name for statistics and logs.
    virtual const char* GetName() const { return "non-name"; }

    uint16_t GetMsgId() const { return m_nMsgId; }
    uint16_t GetMagic() const { return m_nMagic; }

    uint16_t m_nResult = MSG_OK;
    TzkNetAddress m_AddrTo;   // destination exactly as the sender addressed it
    TzkNetAddress m_AddrFrom; // filled on receipt from the packet's sender; local only
    uint32_t m_nChannel = MSG_CHANNEL_PEER; // local only

protected:
    explicit TzkNetMsgBase(uint16_t msgId) : m_nMsgId(msgId) {}
    TzkNetMsgBase(const TzkNetMsgBase&) = default;
    TzkNetMsgBase& operator=(const TzkNetMsgBase&) = default;

    // The body fields of the concrete class through each archive (TzkNetMsgT provides them).
    virtual void WriteBody(TzkWireWriter& writer) const = 0;
    virtual void ReadBody(TzkWireReader& reader) = 0;
    virtual void SizeBody(TzkWireSizer& sizer) const = 0;
    // Checks across fields that a received body must pass beyond its layout.
    virtual bool IsConsistent() const { return true; }

private:
    uint16_t m_nMsgId;
    uint16_t m_nMagic = MAGIC;
};

} // namespace NETWORK
} // namespace TZK
