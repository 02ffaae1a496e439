/*
 * Builds one filled-in message of each wire kind for the tests that share this fixture file. Two
 * fixed peer digests, two addresses and one file key serve as common values. Make creates a
 * message with its destination and result code already set, and StunFixture fills the fields
 * shared by the STUN and NAT check types. AllBuilders returns each message builder defined here,
 * so a test can loop over every kind.
 */
#include "WireFixtures.h"

#include "net/messages/TzkConnectedAddressResMsg.h"
#include "net/messages/TzkFilePieceSendEndMsg.h"
#include "net/messages/TzkNatType.h"
#include "net/messages/TzkP2PFileBlockRequestMsg.h"
#include "net/messages/TzkP2PFileBlockResponseMsg.h"
#include "net/messages/TzkP2PStun.h"
#include "net/messages/TzkP2PStunResultReqMsg.h"
#include "net/messages/TzkP2pSpeedLimitMsg.h"
#include "net/messages/TzkPeerAliveMsg.h"
#include "net/messages/TzkPeerFileDownFinishMsg.h"
#include "net/messages/TzkPeerFileRequestMsg.h"
#include "net/messages/TzkPeerFileResponseMsg.h"
#include "net/messages/TzkPeerInfoRequestMsg.h"
#include "net/messages/TzkPeerInfoResponseMsg.h"
#include "net/messages/TzkPeerLogoutMsg.h"
#include "net/messages/TzkPeerPieceRequestMsg.h"
#include "net/messages/TzkPeerPieceResponseMsg.h"
#include "net/messages/TzkPeerRegisterMsg.h"
#include "net/messages/TzkPeerResponseMsgT.h"
#include "net/messages/TzkPeerSendData.h"

namespace wirefixtures {

using namespace TZK::P2P;
using TZK::CORE::TzkDigest;
using TZK::CPEER::TzkFileId;
using TZK::NETWORK::TzkNetAddress;

namespace {

// Byte i is first + i, so PeerA and PeerB differ in every position.
TzkDigest DigestFrom(uint8_t first) {
    uint8_t bytes[TzkDigest::kBytes];
    for (size_t i = 0; i < sizeof(bytes); ++i) {
        bytes[i] = static_cast<uint8_t>(first + i);
    }
    return TzkDigest(bytes);
}

template <typename Msg>
std::unique_ptr<Msg> Make(const TzkNetAddress& to, uint16_t result = TZK::NETWORK::MSG_OK) {
    auto msg = std::make_unique<Msg>();
    msg->m_AddrTo = to;
    msg->m_nResult = result;
    return msg;
}

// One template serves all seven STUN and NAT check types, which set the same starter, other peer,
// flag and two addresses.
template <typename Stun> MsgPtr StunFixture() {
    auto msg = Make<Stun>(AddrX());
    msg->m_StarterId = PeerA();
    msg->m_OtherId = PeerB();
    msg->m_nFlag = 1;
    msg->m_Address1 = AddrX();
    msg->m_Address2 = AddrY();
    return msg;
}

// The file size does not fit in 32 bits and the first piece state has high bits set, so a field
// written too narrow would change the value.
TzkPeerFileRecord FileRecord() {
    TzkPeerFileRecord file;
    file.m_FileKey = Key();
    file.m_nProgress = 42;
    file.SetFileName("game.pak.zk.unfinish");
    file.m_nFileSize = 0x123456789ULL;
    file.m_nPiecesPresent = 7;
    file.m_nPieceSize = 262144;
    file.m_nPieceState1 = 0xDEADBEEF;
    file.m_nPieceState2 = 1;
    return file;
}

} // namespace

TzkDigest PeerA() {
    return DigestFrom(0x01);
}
TzkDigest PeerB() {
    return DigestFrom(0xA1);
}
TzkNetAddress AddrX() {
    TzkNetAddress address;
    TzkNetAddress::Parse("10.0.0.1", 1234, address);
    return address;
}
TzkNetAddress AddrY() {
    TzkNetAddress address;
    TzkNetAddress::Parse("192.168.1.20", 27015, address);
    return address;
}
TzkFileId Key() {
    return TzkFileId("0123456789abcdef0123456789abcdef");
}

MsgPtr AliveRequest() {
    auto msg = Make<TzkPeerAliveMsgReq>(AddrX());
    msg->m_PeerId = PeerA();
    return msg;
}

MsgPtr AliveResponse() {
    auto msg = Make<TzkPeerAliveMsgRes>(AddrY());
    msg->m_PeerId = PeerA();
    msg->m_TrackerAddress = AddrX();
    msg->m_nReserved1 = 7;
    msg->m_nReserved2 = 0x01020304;
    return msg;
}

MsgPtr Logout() {
    auto msg = Make<TzkPeerLogoutMsg>(AddrX());
    msg->m_PeerId = PeerB();
    return msg;
}

MsgPtr LogoutResponse() {
    auto msg = Make<TzkPeerLogoutResMsg>(AddrY());
    msg->m_nResponseCode = 3;
    return msg;
}

MsgPtr Register() {
    auto msg = Make<TzkPeerRegisterMsg>(AddrX());
    msg->m_LocalAddress = AddrY();
    msg->m_OuterAddress1 = AddrX();
    msg->m_PeerId = PeerA();
    msg->m_nNatType = TZK::NETWORK::NAT_TYPE_CONE;
    msg->m_Files.push_back(FileRecord());
    return msg;
}

MsgPtr RegisterResponse() {
    return Make<TzkPeerRegisterResMsg>(AddrY());
}

MsgPtr Update() {
    auto msg = Make<TzkPeerUpdateMsg>(AddrX());
    msg->m_LocalAddress = AddrY();
    msg->m_OuterAddress1 = AddrX();
    msg->m_OuterAddress2 = AddrY();
    msg->m_PeerId = PeerA();
    msg->m_nNatType = TZK::NETWORK::NAT_TYPE_NONE;
    // The uploaded byte count is also above the 32-bit range.
    msg->m_nUploadedBytes = 1000000000000ULL;
    msg->m_nReceivedBytes = 5;
    return msg;
}

MsgPtr UpdateResponse() {
    auto msg = Make<TzkPeerUpdateResMsg>(AddrY());
    msg->m_nResponseCode = 1;
    return msg;
}

MsgPtr PeersRequest() {
    auto msg = Make<TzkPeerInfoRequestMsg>(AddrX());
    msg->m_FileKey = Key();
    msg->m_nCount = 20;
    msg->m_nNatType = TZK::NETWORK::NAT_TYPE_SYMMETRIC;
    msg->m_OuterAddress1 = AddrX();
    return msg;
}

MsgPtr PeersResponse() {
    auto msg = Make<TzkPeerInfoResponseMsg>(AddrY());
    msg->m_FileKey = Key();
    TzkPeerRecord first;
    first.m_FirstAddress = AddrX();
    first.m_SecondAddress = AddrY();
    first.m_PeerId = PeerA();
    first.m_nValue = 9;
    first.m_nNatType = TZK::NETWORK::NAT_TYPE_CONE;
    TzkPeerRecord second;
    second.m_PeerId = PeerB();
    // The second record keeps default addresses and carries the largest 32-bit value.
    second.m_nValue = 0xFFFFFFFF;
    second.m_nNatType = TZK::NETWORK::NAT_TYPE_NONE;
    msg->m_Peers = {first, second};
    return msg;
}

MsgPtr FileRequest() {
    auto msg = Make<TzkPeerFileRequestMsg>(AddrX());
    msg->m_PeerId = PeerB();
    msg->m_FileKey = Key();
    return msg;
}

MsgPtr FileResponse() {
    auto msg = Make<TzkPeerFileResponseMsg>(AddrY());
    msg->m_FileKey = Key();
    msg->m_PeerId = PeerA();
    // The map has a zero byte between the '1' characters, so all five bytes must be carried by
    // length and not cut short at the zero.
    msg->m_PieceMap = {'1', 0, '1', '1', '1'};
    return msg;
}

// The same answer with an empty piece map.
MsgPtr FileResponseWithoutMap() {
    auto msg = Make<TzkPeerFileResponseMsg>(AddrY());
    msg->m_FileKey = Key();
    msg->m_PeerId = PeerA();
    return msg;
}

MsgPtr PieceRequest() {
    auto msg = Make<TzkPeerPieceRequestMsg>(AddrX());
    msg->m_FileKey = Key();
    msg->m_RequesterId = PeerA();
    msg->m_nPieceIndex = 17;
    msg->m_nPeerValue = 9;
    msg->m_AskedPeerId = PeerB();
    return msg;
}

MsgPtr PieceResponse() {
    auto msg = Make<TzkPeerPieceResponseMsg>(AddrY());
    msg->m_FileKey = Key();
    msg->m_nPieceIndex = 3;
    msg->m_Data = {0xDE, 0xAD, 0xBE, 0xEF};
    return msg;
}

// A failed answer: a result other than MSG_OK and no piece data.
MsgPtr PieceResponseOverflow() {
    auto msg = Make<TzkPeerPieceResponseMsg>(AddrY(), TZK::NETWORK::MSG_REEUEST_OVERFLOW);
    msg->m_FileKey = Key();
    msg->m_nPieceIndex = 3;
    return msg;
}

MsgPtr StunCtoS() {
    return StunFixture<TzkPeerP2PStunReqCtoS>();
}
MsgPtr StunStoC() {
    return StunFixture<TzkPeerP2PStunReqStoC>();
}
MsgPtr StunReqCtoC() {
    return StunFixture<TzkPeerP2PStunReqCtoC>();
}
MsgPtr StunResCtoC() {
    return StunFixture<TzkPeerP2PStunResCtoC>();
}
MsgPtr StunResStoC() {
    return StunFixture<TzkPeerP2PStunResStoC>();
}
MsgPtr NatCheckRequest() {
    return StunFixture<TzkP2PNATCheckReq>();
}
MsgPtr NatCheckResponse() {
    return StunFixture<TzkP2PNATCheckRes>();
}

MsgPtr StunResult() {
    auto msg = Make<TzkP2PStunResultReqMsg>(AddrX());
    msg->m_PeerIdA = PeerA();
    msg->m_PeerIdB = PeerB();
    msg->m_nStartTime = 1700000000;
    msg->m_nResultTime = 1700000060;
    msg->m_nSuccess = 1;
    msg->m_nDigCount = 3;
    return msg;
}

MsgPtr BlockRequest() {
    auto msg = Make<TzkP2PFileBlockRequestMsg>(AddrX());
    msg->m_FileKey = Key();
    msg->m_nPieceIndex = 2;
    msg->m_nBlockIndex = 5;
    return msg;
}

MsgPtr BlockResponse() {
    auto msg = Make<TzkP2PFileBlockResponseMsg>(AddrY());
    msg->m_FileKey = Key();
    msg->m_nPieceIndex = 2;
    msg->m_nPieceLength = 10;
    msg->m_nBlockIndex = 1;
    msg->m_Data = {0xAB, 0xCD, 0xEF};
    return msg;
}

MsgPtr SpeedLimitRequest() {
    return Make<TzkP2pSpeedLimitRequestMsg>(AddrX());
}

MsgPtr SpeedLimitResponse() {
    auto msg = Make<TzkP2pSpeedLimitResponseMsg>(AddrY());
    msg->m_nValue1 = 100;
    msg->m_nValue2 = 200;
    return msg;
}

MsgPtr PieceSendEnd() {
    auto msg = Make<TzkFilePieceSendEndMsg>(AddrX());
    msg->m_nValue1 = 1;
    msg->m_nValue2 = 2;
    msg->m_nValue3 = 3;
    return msg;
}

MsgPtr ConnectedAddress() {
    return Make<TzkConnectedAddressResMsg>(AddrY());
}

MsgPtr PauseSendData() {
    auto msg = Make<TzkPeerPauseSendData>(AddrX());
    msg->m_PeerId = PeerA();
    return msg;
}

MsgPtr ResumeSendData() {
    auto msg = Make<TzkPeerResumeSendData>(AddrX());
    msg->m_PeerId = PeerA();
    return msg;
}

MsgPtr FileDownFinish() {
    auto msg = Make<TzkPeerFileDownFinishMsg>(AddrX());
    msg->m_PeerId = PeerB();
    return msg;
}

// Tests iterate this list to run one check over every message kind. A new fixture is covered only
// once it is added here.
std::vector<Builder> AllBuilders() {
    return {AliveRequest,
            AliveResponse,
            Logout,
            LogoutResponse,
            Register,
            RegisterResponse,
            Update,
            UpdateResponse,
            PeersRequest,
            PeersResponse,
            FileRequest,
            FileResponse,
            FileResponseWithoutMap,
            PieceRequest,
            PieceResponse,
            PieceResponseOverflow,
            StunCtoS,
            StunStoC,
            StunReqCtoC,
            StunResCtoC,
            StunResStoC,
            NatCheckRequest,
            NatCheckResponse,
            StunResult,
            BlockRequest,
            BlockResponse,
            SpeedLimitRequest,
            SpeedLimitResponse,
            PieceSendEnd,
            ConnectedAddress,
            PauseSendData,
            ResumeSendData,
            FileDownFinish};
}

} // namespace wirefixtures
