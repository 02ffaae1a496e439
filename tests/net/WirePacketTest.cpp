/*
 * Tests packet framing: one packet id byte followed by a zlib stream that holds one serialized
 * message. The fixture owns a factory with every prototype registered, a reader built on it and a
 * writer; its Decode helper always reports AddrX as the sender. Tests cover a packet framed by
 * hand, the writer's own framing, switching compression levels and the size limit. A table of
 * hostile packets maps each one to a decode status plus the id and length the reader reports for
 * it.
 */
#include "WireFixtures.h"
#include "WireTestUtil.h"

#include "net/messages/TzkNetMsgFactory.h"
#include "net/messages/TzkNetPacket.h"
#include "net/messages/TzkNetPacketReader.h"
#include "net/messages/TzkNetPacketWriter.h"
#include "net/messages/TzkPeerPieceResponseMsg.h"

#include <gtest/gtest.h>

namespace {

using namespace wiretest;
using namespace wiretest::hex;
using TZK::NETWORK::NET_MSG_MAX_SIZE;
using TZK::NETWORK::TzkNetDecodeStatus;
using TZK::NETWORK::TzkNetMsgFactory;
using TZK::NETWORK::TzkNetPacketReader;
using TZK::NETWORK::TzkNetPacketWriter;

class WirePacket : public ::testing::Test {
protected:
    // RegisterAll runs in the constructor body, after every member is built, so the prototypes are
    // in place before any test decodes.
    WirePacket() { m_factory.RegisterAll(); }

    TZK::NETWORK::TzkNetDecodeResult Decode(const Bytes& packet) {
        return m_reader.Decode(packet.data(), packet.size(), wirefixtures::AddrX());
    }

    TzkNetMsgFactory m_factory;
    // Built from m_factory, which is declared above it and therefore constructed first; swapping
    // the two declarations would hand the reader a factory that does not yet exist.
    TzkNetPacketReader m_reader{m_factory};
    TzkNetPacketWriter m_writer;
};

// The connected-address message (header only) as the packet id byte and a hand-made zlib stream:
// header 78 01, one stored final block of 16 bytes, Adler-32.
const std::string CONNECTED_TO_Y = "2304 806B 00000000 0000" + Y;
// 86 is the packet id byte and 7801 the zlib header. 01 opens a final stored block, 1000 is its
// length of 16 in little-endian, EFFF is that length's one's complement, then come the 16 message
// bytes and the Adler-32.
const std::string CONNECTED_TO_Y_PACKET = "86 7801 01 1000 EFFF" + CONNECTED_TO_Y + "186A0380";

TEST_F(WirePacket, DecodesAHandFramedPacket) {
    const auto result = Decode(FromHex(CONNECTED_TO_Y_PACKET));
    ASSERT_EQ(result.m_Status, TzkNetDecodeStatus::Ok);
    EXPECT_EQ(result.m_pMsg->GetMsgId(), 0x423);
    EXPECT_EQ(result.m_pMsg->m_AddrTo, wirefixtures::AddrY());
    EXPECT_EQ(result.m_pMsg->m_AddrFrom, wirefixtures::AddrX());
    // m_nPacketLength is the 16 inflated message bytes, not the 27 bytes of the packet.
    EXPECT_EQ(result.m_nPacketLength, 16u);
}

TEST_F(WirePacket, FramesAsPacketIdAndALevelOneZlibStream) {
    const uint32_t length = m_writer.Encode(*wirefixtures::ConnectedAddress(), 1);
    ASSERT_GT(length, 7u);
    const Bytes packet(m_writer.GetPacket(), m_writer.GetPacket() + length);
    // The writer's first three and last four bytes match the hand-made packet. The header reflects
    // level 1, and Adler-32 depends only on the uncompressed message, which is the same in both.
    EXPECT_EQ(ToHex(Bytes(packet.begin(), packet.begin() + 3)), "867801");
    EXPECT_EQ(ToHex(Bytes(packet.end() - 4, packet.end())), "186A0380"); // Adler-32, big-endian
    const auto result = Decode(packet);
    ASSERT_EQ(result.m_Status, TzkNetDecodeStatus::Ok);
    EXPECT_EQ(ToHex(Serialized(*result.m_pMsg)), ToHex(FromHex(CONNECTED_TO_Y)));
}

TEST_F(WirePacket, CompressionLevelCanChangeBetweenMessages) {
    // The same writer is reused at levels 9, 1 and 0. Level 42 lies outside zlib's range of 0 to
    // 9, so Encode returns 0.
    for (int level : {9, 1, 0}) {
        const uint32_t length = m_writer.Encode(*wirefixtures::Register(), level);
        ASSERT_GT(length, 0u) << level;
        const auto result = Decode(Bytes(m_writer.GetPacket(), m_writer.GetPacket() + length));
        EXPECT_EQ(result.m_Status, TzkNetDecodeStatus::Ok) << level;
    }
    EXPECT_EQ(m_writer.Encode(*wirefixtures::Register(), 42), 0u);
}

// Subtracts the 16-byte header and the 40 fixed body bytes; the golden PieceResponse body is 0x2C
// = 44, with 4 data bytes. total must be at least 56.
std::unique_ptr<TZK::P2P::TzkPeerPieceResponseMsg> PieceOfMessageSize(uint64_t total) {
    auto piece = std::make_unique<TZK::P2P::TzkPeerPieceResponseMsg>();
    piece->m_Data.assign(total - 16 - 40, 0x5A);
    return piece;
}

// A message of exactly NET_MSG_MAX_SIZE bytes encodes and decodes intact. One byte more makes
// Encode return 0.
TEST_F(WirePacket, TheLargestMessageTravelsAndOneByteMoreIsNotSent) {
    const auto largest = PieceOfMessageSize(NET_MSG_MAX_SIZE);
    const uint32_t length = m_writer.Encode(*largest, 1);
    ASSERT_GT(length, 0u);
    const auto result = Decode(Bytes(m_writer.GetPacket(), m_writer.GetPacket() + length));
    ASSERT_EQ(result.m_Status, TzkNetDecodeStatus::Ok);
    EXPECT_EQ(result.m_pMsg->GetLength(), NET_MSG_MAX_SIZE);

    EXPECT_EQ(m_writer.Encode(*PieceOfMessageSize(NET_MSG_MAX_SIZE + 1), 1), 0u);
}

// Helpers for hostile packets: a message with one field changed, framed as a sender would.
Bytes Hostile(const std::string& messageHex) {
    // Framing comes from Pack, so the zlib stream is sound and only the message bytes are hostile.
    return Pack(FromHex(messageHex));
}

Bytes ValidPacket() {
    // The logout message 0x403, whose body is 0x14 = 20 bytes, exactly peer B.
    return Hostile("0304 806B 14000000 0000" + X + B);
}

// One refusal case: the expected status, plus the id and total length (16 + the header's body
// length) that the reader reports. Both are 0 when the packet is refused before a header is read.
struct HostileRow {
    const char* label;
    Bytes (*packet)();
    TzkNetDecodeStatus status;
    uint16_t msgId;
    // 64-bit, so 16 + 0xFFFFFFFF is held without wrapping.
    uint64_t msgLength;
};

const HostileRow kHostile[] = {
    {"empty", [] { return Bytes(); }, TzkNetDecodeStatus::NotAMessage, 0, 0},
    {"library packet id",
     [] {
         Bytes packet = ValidPacket();
         // Any id byte other than the packet id gives NotAMessage, not Corrupt.
         packet[0] = 0x85;
         return packet;
     },
     TzkNetDecodeStatus::NotAMessage, 0, 0},
    {"id byte alone", [] { return Bytes{0x86}; }, TzkNetDecodeStatus::Corrupt, 0, 0},
    {"not zlib", [] { return FromHex("86 68656C6C6F20776F726C64"); }, TzkNetDecodeStatus::Corrupt,
     0, 0},
    {"truncated stream",
     [] {
         Bytes packet = ValidPacket();
         // Drops the last byte of the Adler-32.
         packet.pop_back();
         return packet;
     },
     TzkNetDecodeStatus::Corrupt, 0, 0},
    {"bytes after the stream",
     [] {
         Bytes packet = ValidPacket();
         // A byte after a complete stream is refused, not ignored.
         packet.push_back(0);
         return packet;
     },
     TzkNetDecodeStatus::Corrupt, 0, 0},
    {"bad checksum",
     [] {
         Bytes packet = FromHex(CONNECTED_TO_Y_PACKET);
         // Flips one bit of the checksum while the deflate data stays valid.
         packet.back() ^= 1;
         return packet;
     },
     TzkNetDecodeStatus::Corrupt, 0, 0},
    {"inflates beyond 2 MiB", [] { return Pack(Bytes(NET_MSG_MAX_SIZE + 1, 0)); },
     TzkNetDecodeStatus::TooLarge, 0, 0},
    {"shorter than a header", [] { return Hostile("0304 806B 00000000 0000 0A0000"); },
     TzkNetDecodeStatus::TooShort, 0, 0},
    {"unregistered id 0x430", [] { return Hostile("3004 806B 00000000 0000" + X); },
     TzkNetDecodeStatus::NotRegistered, 0x430, 16},
    {"body length one more than follows", [] { return Hostile("0304 806B 15000000 0000" + X + B); },
     TzkNetDecodeStatus::LengthMismatch, 0x403, 16 + 21},
    {"body length 0xFFFFFFFF", [] { return Hostile("0304 806B FFFFFFFF 0000" + X + B); },
     TzkNetDecodeStatus::LengthMismatch, 0x403, 16 + 0xFFFFFFFFull},
    {"piece-send end declaring 42 bytes for its 10",
     [] { return Hostile("2204 806B 2A000000 0000" + X + "0100 02000000 03000000"); },
     TzkNetDecodeStatus::LengthMismatch, 0x422, 16 + 42},
    {"fixed body one byte long", [] { return Hostile("0304 806B 15000000 0000" + X + B + "00"); },
     TzkNetDecodeStatus::BadBody, 0x403, 16 + 21},
    {"fixed body one byte short",
     [] { return Hostile("0304 806B 13000000 0000" + X + B.substr(0, 38)); },
     TzkNetDecodeStatus::BadBody, 0x403, 16 + 19},
    {"register counting a file it lacks",
     [] {
         // The body length of 0x3E = 62 covers only the fixed part, yet the count field says one
         // file follows.
         return Hostile("0704 806B 3E000000 0000" + X + X + X + U + A + "0000 0000 0A00" +
                        ZeroHex(16) + "0100");
     },
     TzkNetDecodeStatus::BadBody, 0x407, 16 + 62},
    {"register counting 65535 files",
     [] {
         // Claims 65535 files in a body with room for none.
         return Hostile("0704 806B 3E000000 0000" + X + X + X + U + A + "0000 0000 0A00" +
                        ZeroHex(16) + "FFFF");
     },
     TzkNetDecodeStatus::BadBody, 0x407, 16 + 62},
    {"peers response counting three of two",
     [] {
         // Identical to the golden peers response except the count says 3 entries while only two
         // follow.
         return Hostile("0C04 806B 6E000000 0000" + Y + K + "0300" + X + Y + A + "09000000 0A00" +
                        U + U + B + "FFFFFFFF 0C00");
     },
     TzkNetDecodeStatus::BadBody, 0x40C, 16 + 110},
    {"piece map length beyond the body",
     [] { return Hostile("0E04 806B 3D000000 0000" + Y + K + A + "FFFFFFFF 3100313131"); },
     TzkNetDecodeStatus::BadBody, 0x40E, 16 + 61},
    {"piece length short of its data",
     [] { return Hostile("1004 806B 2C000000 0000" + Y + K + "03000000 03000000 DEADBEEF"); },
     TzkNetDecodeStatus::BadBody, 0x410, 16 + 44},
    {"block longer than its piece",
     [] {
         // Identical to the golden block response except the second field drops from 10 to 2,
         // below the 3-byte block that follows.
         return Hostile("1F04 806B 47000000 0000" + Y + K + "02000000 02000000 01000000 03000000" +
                        ZeroHex(20) + "ABCDEF");
     },
     TzkNetDecodeStatus::BadBody, 0x41F, 16 + 71},
    {"empty block",
     [] {
         // Block length 0 with no data; the body shrinks from 71 to 68 bytes.
         return Hostile("1F04 806B 44000000 0000" + Y + K + "02000000 0A000000 01000000 00000000" +
                        ZeroHex(20));
     },
     TzkNetDecodeStatus::BadBody, 0x41F, 16 + 68},
};

// A refused packet never yields a message, but the id and length already read from its header are
// still reported.
TEST_F(WirePacket, HostilePacketsAreRefused) {
    for (const HostileRow& row : kHostile) {
        const Bytes packet = row.packet();
        const auto result = Decode(packet);
        EXPECT_EQ(result.m_Status, row.status) << row.label;
        EXPECT_EQ(result.m_pMsg, nullptr) << row.label;
        EXPECT_EQ(result.m_nMsgId, row.msgId) << row.label;
        EXPECT_EQ(result.m_nMsgLength, row.msgLength) << row.label;
    }
}

// The reader keeps no state from refused packets. "86 7801 0102" ends inside the stored block's
// length field, and a valid packet decoded afterwards still succeeds.
TEST_F(WirePacket, ARefusedPacketDoesNotDisturbTheNext) {
    ASSERT_EQ(Decode(Pack(Bytes(NET_MSG_MAX_SIZE + 1, 0))).m_Status, TzkNetDecodeStatus::TooLarge);
    ASSERT_EQ(Decode(FromHex("86 7801 0102")).m_Status, TzkNetDecodeStatus::Corrupt);
    EXPECT_EQ(Decode(ValidPacket()).m_Status, TzkNetDecodeStatus::Ok);
}

} // namespace
