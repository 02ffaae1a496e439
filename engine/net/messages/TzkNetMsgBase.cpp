/*
 * Frames a message as header plus body. The body length comes from a sizing pass over the same
 * fields, Serialize writes both from the start of the stream, and Deserialize reads the header
 * into locals, committing them only after the body passes every check.
 */
#include "net/messages/TzkNetMsgBase.h"

#include "core/TzkStream.h"
#include "net/messages/TzkWireArchive.h"

namespace TZK {
namespace NETWORK {

uint64_t TzkNetMsgBase::GetBodyLength() const {
    TzkWireSizer sizer;
    SizeBody(sizer);
    return sizer.Size();
}

uint32_t TzkNetMsgBase::Serialize(TZK::CORE::TzkStream& stream) const {
    stream.ResetWrite();
    const uint64_t bodyLength = GetBodyLength();
    // Keeps header plus body within the uint32_t length that Serialize returns.
    if (bodyLength > UINT32_MAX - HEADER_SIZE) {
        return 0;
    }
    TzkWireWriter writer(stream);
    writer.Int(m_nMsgId);
    writer.Int(m_nMagic);
    writer.Int(static_cast<uint32_t>(bodyLength));
    writer.Int(m_nResult);
    writer.Address(m_AddrTo);
    WriteBody(writer);
    return writer.Ok() ? stream.GetDataLength() : 0;
}

bool TzkNetMsgBase::Deserialize(TZK::CORE::TzkStream& stream) {
    stream.ResetRead();
    TzkWireReader reader(stream);
    uint16_t msgId = 0;
    uint16_t magic = 0;
    uint32_t bodyLength = 0;
    uint16_t result = 0;
    TzkNetAddress addrTo;
    reader.Int(msgId);
    reader.Int(magic);
    reader.Int(bodyLength);
    reader.Int(result);
    reader.Address(addrTo);
    // Another class's id, or a length that disagrees with the bytes left, rejects the message
    // before any body field is read.
    if (!reader.Ok() || msgId != m_nMsgId || bodyLength != reader.Remaining()) {
        return false;
    }
    ReadBody(reader);
    if (!reader.Ok() || reader.Remaining() != 0 || !IsConsistent()) {
        return false;
    }
    m_nMagic = magic; // carried, never checked: peers rely on the id alone
    m_nResult = result;
    m_AddrTo = addrTo;
    return true;
}

} // namespace NETWORK
} // namespace TZK
