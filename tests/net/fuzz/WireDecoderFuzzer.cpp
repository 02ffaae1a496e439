// Any bytes as a received packet: the decoder must refuse or decode without fault, and what it
// decodes must travel again unchanged. Inputs that do not start with the packet id are framed
// first, so that mutations reach the message layouts and not only the zlib stream.
#include "WireTestUtil.h"

#include "net/messages/TzkNetMsgFactory.h"
#include "net/messages/TzkNetPacket.h"
#include "net/messages/TzkNetPacketReader.h"
#include "net/messages/TzkNetPacketWriter.h"

#include <cstdlib>

using namespace TZK::NETWORK;

namespace {

const TzkNetMsgFactory& Factory() {
    static const TzkNetMsgFactory* factory = [] {
        auto* created = new TzkNetMsgFactory;
        created->RegisterAll();
        return created;
    }();
    return *factory;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TzkNetPacketReader reader(Factory());
    static TzkNetPacketReader again(Factory());
    static TzkNetPacketWriter writer;

    wiretest::Bytes framed;
    if (size != 0 && data[0] != NET_MSG_PACKET_ID) {
        framed = wiretest::Pack(wiretest::Bytes(data + 1, data + size));
        data = framed.data();
        size = framed.size();
    }
    const TzkNetDecodeResult result = reader.Decode(data, size, TzkNetAddress());
    if (!result.m_pMsg) {
        return 0;
    }
    if (result.m_pMsg->GetLength() != result.m_nPacketLength) {
        std::abort();
    }
    const uint32_t length = writer.Encode(*result.m_pMsg, 1);
    if (length == 0) {
        std::abort();
    }
    const TzkNetDecodeResult second = again.Decode(writer.GetPacket(), length, TzkNetAddress());
    if (!second.m_pMsg ||
        wiretest::Serialized(*second.m_pMsg) != wiretest::Serialized(*result.m_pMsg)) {
        std::abort();
    }
    return 0;
}
