/*
 * Checks each protocol message against a golden byte table written by hand. Fixture builders must
 * serialize to exactly those bytes. The factory's prototype for each id must decode the bytes and
 * serialize them back unchanged. Each message must also survive cloning and a full compressed
 * packet round trip. Standalone tests pin the factory's id set and duplicate handling, default
 * header values, body-length limits, header checks in Deserialize, address printing and parsing,
 * and file-name suffix stripping. Integers in the table are little-endian, so id 0x401 is written
 * "0104" and magic 0x6B80 is written "806B".
 */
#include "WireFixtures.h"
#include "WireTestUtil.h"

#include "core/TzkStream.h"
#include "net/messages/TzkNetMsgFactory.h"
#include "net/messages/TzkNetPacketReader.h"
#include "net/messages/TzkNetPacketWriter.h"
#include "net/messages/TzkP2PStun.h"
#include "net/messages/TzkP2pSpeedLimitMsg.h"
#include "net/messages/TzkPeerAliveMsg.h"
#include "net/messages/TzkPeerFileRecord.h"
#include "net/messages/TzkPeerRegisterMsg.h"
#include "net/messages/TzkPeerSendData.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using namespace wiretest;
using namespace wiretest::hex;
using TZK::NETWORK::TzkNetAddress;

// Shared body of the seven ids 0x411 to 0x417: peers A and B, a 16-bit field set to 1, addresses X
// and Y, then the unassigned address. That is 20+20+2+6+6+6 = 60 bytes, the 0x3C in each of their
// headers, so those rows differ only in their id.
const std::string STUN_BODY = A + B + "0100" + X + Y + U;

// One golden case: the id GetMsgId must report, the fixture that builds the message, its full wire
// bytes and the exact GetName text, which PrintTo also uses to label the case.
struct GoldenRow {
    uint16_t id;
    wirefixtures::Builder build;
    std::string hex; // header (id, magic, body length, result, destination) + body
    const char* name;
};

// Written from the layout tables: every id of the protocol, a few twice.
const GoldenRow kGolden[] = {
    {0x401, wirefixtures::AliveRequest, "0104 806B 22000000 0000" + X + A + U + "00000000 00000000",
     "心跳包请求 TzkPeerAliveMsgReq"},
    {0x402, wirefixtures::AliveResponse,
     "0204 806B 22000000 0000" + Y + A + X + "07000000 04030201", "心跳包应答 TzkPeerAliveMsgRes"},
    {0x403, wirefixtures::Logout, "0304 806B 14000000 0000" + X + B, "TzkPeerLogoutMsg"},
    {0x404, wirefixtures::LogoutResponse, "0404 806B 02000000 0000" + Y + "0300",
     "退出应答 TzkPeerLogoutResMsg"},
    {0x407, wirefixtures::Register,
     "0704 806B F8000000 0000" + X + Y + X + U + A + "0000 0000 0A00" + ZeroHex(8) + ZeroHex(8) +
         "0100" + K + "2A00" + "67616D652E70616B" + ZeroHex(120) + "89674523 01000000" +
         "07000000 00000400 EFBEADDE 01000000",
     "节点登记注册 TzkPeerRegisterMsg"},
    {0x408, wirefixtures::RegisterResponse, "0804 806B 02000000 0000" + Y + "0000",
     "注册应答 TzkPeerRegisterResMsg"},
    {0x409, wirefixtures::Update,
     "0904 806B 3E000000 0000" + X + Y + X + Y + A + "0000 0000 0C00" + "0010A5D4 E8000000" +
         "05000000 00000000" + "0000",
     "节点信息更新 TzkPeerUpdateMsg"},
    {0x40A, wirefixtures::UpdateResponse, "0A04 806B 02000000 0000" + Y + "0100",
     "更新应答 TzkPeerUpdateResMsg"},
    {0x40B, wirefixtures::PeersRequest, "0B04 806B 2A000000 0000" + X + K + "1400 0B00" + X,
     "节点请求 TzkPeerInfoRequestMsg"},
    {0x40C, wirefixtures::PeersResponse,
     "0C04 806B 6E000000 0000" + Y + K + "0200" + X + Y + A + "09000000 0A00" + U + U + B +
         "FFFFFFFF 0C00",
     "节点请求应答 TzkPeerInfoResponseMsg"},
    {0x40D, wirefixtures::FileRequest, "0D04 806B 34000000 0000" + X + B + K,
     "请求文件片信息 TzkRequestPeerFileMsg"},
    {0x40E, wirefixtures::FileResponse,
     "0E04 806B 3D000000 0000" + Y + K + A + "05000000 3100313131",
     "回复文件片信息 TzkPeerFileResponseMsg"},
    {0x40E, wirefixtures::FileResponseWithoutMap,
     "0E04 806B 38000000 0000" + Y + K + A + "00000000", "回复文件片信息 TzkPeerFileResponseMsg"},
    {0x40F, wirefixtures::PieceRequest,
     "0F04 806B 58000000 0000" + X + K + A + "11000000 09000000 00000000" + B + "00000000",
     "请求文件片 TzkPeerPieceRequestMsg"},
    {0x410, wirefixtures::PieceResponse,
     "1004 806B 2C000000 0000" + Y + K + "03000000 04000000 DEADBEEF",
     "回复文件片 TzkPeerPieceResponseMsg"},
    {0x410, wirefixtures::PieceResponseOverflow,
     "1004 806B 28000000 0200" + Y + K + "03000000 00000000", "回复文件片 TzkPeerPieceResponseMsg"},
    {0x411, wirefixtures::StunCtoS, "1104 806B 3C000000 0000" + X + STUN_BODY,
     "客户端对服务端的打洞请求 TzkPeerP2PStunReqCtoS"},
    {0x412, wirefixtures::StunStoC, "1204 806B 3C000000 0000" + X + STUN_BODY,
     "服务器对客户端的打洞请求 TzkPeerP2PStunReqStoC"},
    {0x413, wirefixtures::StunReqCtoC, "1304 806B 3C000000 0000" + X + STUN_BODY,
     "客户端对客户端的打洞请求 TzkPeerP2PStunReqCtoC"},
    {0x414, wirefixtures::StunResCtoC, "1404 806B 3C000000 0000" + X + STUN_BODY,
     "客户端对客户端的打洞回复 TzkPeerP2PStunResCtoC"},
    {0x415, wirefixtures::StunResStoC, "1504 806B 3C000000 0000" + X + STUN_BODY,
     "服务器对客户端的打洞请求回复TzkPeerP2PStunResStoC"},
    {0x416, wirefixtures::NatCheckRequest, "1604 806B 3C000000 0000" + X + STUN_BODY,
     "NAT类型检测请求 TzkP2PNATCheckReq"},
    {0x417, wirefixtures::NatCheckResponse, "1704 806B 3C000000 0000" + X + STUN_BODY,
     "NAT类型检测回复 TzkP2PNATCheckRes"},
    {0x41A, wirefixtures::StunResult,
     "1A04 806B 3E000000 0000" + X + A + U + B + U + "00F15365 3CF15365 01 03",
     "打洞结果 TzkP2PStunResult"},
    {0x41E, wirefixtures::BlockRequest, "1E04 806B 28000000 0000" + X + K + "02000000 05000000",
     "文件片小块数据请求 TzkP2PFileBlockRequestMsg"},
    {0x41F, wirefixtures::BlockResponse,
     "1F04 806B 47000000 0000" + Y + K + "02000000 0A000000 01000000 03000000" + ZeroHex(20) +
         "ABCDEF",
     "文件片小块数据应答 TzkP2PFileBlockResponseMsg"},
    {0x420, wirefixtures::SpeedLimitRequest, "2004 806B 08000000 0000" + X + ZeroHex(8),
     "TzkP2pSpeedLimitRequestMsg"},
    {0x421, wirefixtures::SpeedLimitResponse, "2104 806B 08000000 0000" + Y + "64000000 C8000000",
     "TzkP2pSpeedLimitResponseMsg"},
    {0x422, wirefixtures::PieceSendEnd, "2204 806B 0A000000 0000" + X + "0100 02000000 03000000",
     "发送文件片(或块)消息结束 TzkFilePieceSendEndMsg"},
    {0x423, wirefixtures::ConnectedAddress, "2304 806B 00000000 0000" + Y,
     "连接成功,回复地址 TzkConnectedAddressResMsg"},
    {0x424, wirefixtures::PauseSendData, "2404 806B 14000000 0000" + X + A, "TzkPeerPauseSendData"},
    {0x425, wirefixtures::ResumeSendData, "2504 806B 14000000 0000" + X + A,
     "TzkPeerResumeSendData"},
    {0x426, wirefixtures::FileDownFinish, "2604 806B 14000000 0000" + X + B,
     "TzkPeerFileDownFinishMsg"},
};

// Names the row in test output instead of dumping its bytes.
void PrintTo(const GoldenRow& row, std::ostream* out) {
    *out << row.name;
}

// Parameterised suite: every TEST_P below runs once for each kGolden row, including both rows of
// 0x40E and both rows of 0x410.
class WireGolden : public ::testing::TestWithParam<GoldenRow> {};

TEST_P(WireGolden, EncodesToTheLayoutBytes) {
    const GoldenRow& row = GetParam();
    const auto msg = row.build();
    const Bytes golden = FromHex(row.hex);
    // Compares hex text rather than byte vectors, so a mismatch prints two readable strings.
    EXPECT_EQ(ToHex(Serialized(*msg)), ToHex(golden));
    EXPECT_EQ(msg->GetMsgId(), row.id);
    // GetLength counts the 16-byte header plus the body, so it must equal the whole golden size.
    // For AliveRequest that is 16 + 0x22 = 50.
    EXPECT_EQ(msg->GetLength(), golden.size());
    EXPECT_STREQ(msg->GetName(), row.name);
}

// Starts from a factory-made message rather than the fixture, so every field must come from the
// bytes. Serializing again and getting the same bytes shows Deserialize drops nothing and leaves
// no default in place.
TEST_P(WireGolden, DecodesTheLayoutBytesBackToTheSameMessage) {
    const GoldenRow& row = GetParam();
    TZK::NETWORK::TzkNetMsgFactory factory;
    factory.RegisterAll();
    auto msg = factory.Create(row.id);
    ASSERT_NE(msg, nullptr);
    Bytes golden = FromHex(row.hex);
    // TzkStream takes a 32-bit length; golden rows are far below that limit.
    TZK::CORE::TzkStream stream(golden.data(), static_cast<uint32_t>(golden.size()));
    ASSERT_TRUE(msg->Deserialize(stream));
    EXPECT_EQ(ToHex(Serialized(*msg)), ToHex(golden));
    EXPECT_STREQ(msg->GetName(), row.name);
}

// Clone must copy header fields as well as the body. The PieceResponseOverflow row has result 2 in
// its header, and every row has a destination, so a clone that loses them would not match.
TEST_P(WireGolden, CloneCarriesHeaderAndBody) {
    const auto msg = GetParam().build();
    const auto clone = msg->Clone();
    EXPECT_EQ(ToHex(Serialized(*clone)), ToHex(FromHex(GetParam().hex)));
    EXPECT_STREQ(clone->GetName(), msg->GetName());
}

TEST_P(WireGolden, SurvivesEncodeCompressDecode) {
    TZK::NETWORK::TzkNetMsgFactory factory;
    factory.RegisterAll();
    TZK::NETWORK::TzkNetPacketWriter writer;
    TZK::NETWORK::TzkNetPacketReader reader(factory);
    const auto msg = GetParam().build();
    // Compression level 1. Encode returns the packet length, and 0 on failure. Anything above 1
    // means more than the packet id byte was written.
    const uint32_t length = writer.Encode(*msg, 1);
    ASSERT_GT(length, 1u);
    const TzkNetAddress from = wirefixtures::AddrY();
    // The sender address is not part of the bytes. The reader stamps it on m_AddrFrom and puts the
    // message on the peer channel, as checked below.
    auto result = reader.Decode(writer.GetPacket(), length, from);
    ASSERT_EQ(result.m_Status, TZK::NETWORK::TzkNetDecodeStatus::Ok);
    EXPECT_EQ(ToHex(Serialized(*result.m_pMsg)), ToHex(FromHex(GetParam().hex)));
    EXPECT_EQ(result.m_pMsg->m_AddrFrom, from);
    EXPECT_EQ(result.m_pMsg->m_nChannel, TZK::NETWORK::MSG_CHANNEL_PEER);
}

// Test names combine the hex id and the row index, so repeated ids stay distinct: row 12
// (FileResponseWithoutMap) becomes "Id40E_12". Sixteen characters hold "Id", three hex digits,
// "_", the index and the terminator.
INSTANTIATE_TEST_SUITE_P(EveryId, WireGolden, ::testing::ValuesIn(kGolden),
                         [](const ::testing::TestParamInfo<GoldenRow>& param) {
                             char name[16];
                             std::snprintf(name, sizeof(name), "Id%03X_%zu", param.param.id,
                                           param.index);
                             return std::string(name);
                         });

TEST(WireMessages, FactoryCreatesExactlyTheProtocolsIds) {
    TZK::NETWORK::TzkNetMsgFactory factory;
    factory.RegisterAll();
    std::set<uint16_t> protocol;
    for (const auto& row : kGolden) {
        protocol.insert(row.id);
    }
    std::set<uint16_t> created;
    // The counter is 32-bit so that "id <= 0xFFFF" can become false; a uint16_t counter would wrap
    // and never stop. Every 16-bit id is tried, so the created set must equal the table's ids,
    // with none missing and none extra.
    for (uint32_t id = 0; id <= 0xFFFF; ++id) {
        if (const auto msg = factory.Create(static_cast<uint16_t>(id))) {
            // A created message must report the id it was requested with.
            EXPECT_EQ(msg->GetMsgId(), id);
            created.insert(static_cast<uint16_t>(id));
        }
    }
    EXPECT_EQ(created, protocol);
}

// Register refuses a second prototype for an id it already holds and keeps the first. The check
// relies on the created message showing the MSG_OK result of PieceResponse, not the result 2
// carried by PieceResponseOverflow.
TEST(WireMessages, FactoryKeepsTheFirstPrototypeOfAnId) {
    TZK::NETWORK::TzkNetMsgFactory factory;
    EXPECT_TRUE(factory.Register(wirefixtures::PieceResponse()));
    EXPECT_FALSE(factory.Register(wirefixtures::PieceResponseOverflow()));
    EXPECT_EQ(factory.Create(0x410)->m_nResult, TZK::NETWORK::MSG_OK);
}

// 0x4FF is not a protocol id. Each template, instantiated with an id it has no name for, answers
// its fallback text.
TEST(WireMessages, TemplateInstancesOfOtherIdsAnswerTheFallbackNames) {
    EXPECT_STREQ(TZK::P2P::TzkPeerAliveMsg<0x4FF>().GetName(), "心跳包 TzkRequestAliveMsg");
    EXPECT_STREQ(TZK::P2P::TzkPeerSendData<0x4FF>().GetName(), "no valid msg");
    EXPECT_STREQ(TZK::P2P::TzkP2pSpeedLimitMsg<0x4FF>().GetName(),
                 "wrong message id, must be wrong on constructor function");
    EXPECT_STREQ(TZK::P2P::TzkP2PStun<0x4FF>().GetName(), "TzkP2PStun");
}

// A default message has magic 0x6B80 (wire "806B"), an OK result, unassigned addresses and the
// peer channel. Its length is the 16-byte header plus the alive request's 34-byte body.
TEST(WireMessages, NewMessagesStartUnaddressedAndPlain) {
    const TZK::P2P::TzkPeerAliveMsgReq msg;
    EXPECT_EQ(msg.GetMagic(), 0x6B80);
    EXPECT_EQ(msg.m_nResult, TZK::NETWORK::MSG_OK);
    EXPECT_TRUE(msg.m_AddrTo.IsUnassigned());
    EXPECT_TRUE(msg.m_AddrFrom.IsUnassigned());
    EXPECT_EQ(msg.m_nChannel, TZK::NETWORK::MSG_CHANNEL_PEER);
    EXPECT_EQ(msg.GetLength(), 16u + 34u);
}

// Register body is 62 fixed bytes plus 186 per file. The golden row with one file has 0xF8 = 248 =
// 62 + 186; with three files it is 62 + 558 = 620. The first packet byte, 0x86, is the packet id
// byte that Pack also writes.
TEST(WireMessages, RegisterWithThreeFilesHasBodyLength620) {
    TZK::P2P::TzkPeerRegisterMsg msg;
    msg.m_Files.resize(3);
    EXPECT_EQ(msg.GetBodyLength(), 62u + 3u * 186u);
    TZK::NETWORK::TzkNetPacketWriter writer;
    ASSERT_GT(writer.Encode(msg, 1), 1u);
    EXPECT_EQ(writer.GetPacket()[0], 0x86);
}

// The file count is a 16-bit field (one file is written "0100"), so 65536 files cannot be counted.
// Serialize returns 0 even though the 64 MiB stream could hold the roughly 12.2 MB body (62 +
// 65536 * 186 bytes).
TEST(WireMessages, RegisterWithMoreFilesThanItsCountFieldIsNotEncoded) {
    TZK::P2P::TzkPeerRegisterMsg msg;
    msg.m_Files.resize(65536);
    TZK::CORE::TzkStream stream;
    stream.Allocate(64 * 1024 * 1024);
    EXPECT_EQ(msg.Serialize(stream), 0u);
}

// Magic 0x1234 (wire "3412") is accepted and kept as read; only the id is compared.
TEST(WireMessages, MagicIsCarriedButNotChecked) {
    Bytes bytes = FromHex("2304 3412 00000000 0000" + Y);
    auto msg = wirefixtures::ConnectedAddress();
    TZK::CORE::TzkStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(msg->Deserialize(stream));
    EXPECT_EQ(msg->GetMagic(), 0x1234);
}

// Deserialize compares the header id with the class's own id. Bytes of 0x424 read into a 0x425
// message fail, although the two layouts are identical.
TEST(WireMessages, DeserializeRefusesAnotherClassesId) {
    Bytes bytes = FromHex("2404 806B 14000000 0000" + X + A); // a pause, read as a resume
    auto msg = wirefixtures::ResumeSendData();
    TZK::CORE::TzkStream stream(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_FALSE(msg->Deserialize(stream));
}

// PieceRequest needs the 16-byte header plus a 0x58 = 88-byte body, 104 bytes in all. A 100-byte
// stream makes Serialize return 0.
TEST(WireMessages, SerializeFailsWhenTheStreamIsTooSmall) {
    const auto msg = wirefixtures::PieceRequest();
    uint8_t buffer[100] = {};
    TZK::CORE::TzkStream stream(buffer, sizeof(buffer)); // the message needs 104 bytes
    EXPECT_EQ(msg->Serialize(stream), 0u);
}

TEST(NetAddress, PrintsDottedAddressAndPortOrTheUnassignedName) {
    EXPECT_EQ(TzkNetAddress().ToString(), "UNASSIGNED_SYSTEM_ADDRESS");
    EXPECT_EQ(wirefixtures::AddrY().ToString(), "192.168.1.20:27015");
    TzkNetAddress parsed;
    EXPECT_FALSE(TzkNetAddress::Parse("192.168.1", 1, parsed));
    EXPECT_TRUE(parsed.IsUnassigned());
    EXPECT_TRUE(TzkNetAddress::Parse("255.255.255.255", 65535, parsed));
    EXPECT_TRUE(parsed.IsUnassigned());
}

// Only the trailing ".zk.unfinish", ".zk" or ".unfinish" is removed; a ".unfinish" in the middle
// stays. Longer names are cut to 128 characters.
TEST(PeerFileRecord, FileNameLosesTheWorkingSuffixesAndFitsTheField) {
    struct {
        std::string given;
        std::string stored;
    } const cases[] = {
        {"game.pak.zk.unfinish", "game.pak"},
        {"game.pak.zk", "game.pak"},
        {"game.pak.unfinish", "game.pak"},
        {"game.unfinish.pak", "game.unfinish.pak"},
        {std::string(200, 'n'), std::string(128, 'n')},
    };
    for (const auto& c : cases) {
        TZK::P2P::TzkPeerFileRecord record;
        record.SetFileName(c.given);
        // Streams the input name into any failure message, so the failing case can be identified.
        EXPECT_EQ(record.GetFileName(), c.stored) << c.given;
    }
}

} // namespace
