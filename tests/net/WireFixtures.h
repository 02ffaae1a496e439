#pragma once

#include "config/TzkFileId.h"
#include "core/TzkDigest.h"
#include "net/messages/TzkNetAddress.h"
#include "net/messages/TzkNetMsgBase.h"

#include <memory>
#include <vector>

// One fixture message per protocol message (a few ids have two), built from a small set of
// values so that their bytes can be written out by hand in the golden table:
//   peer A = bytes 01..14, peer B = bytes A1..B4,
//   X = 10.0.0.1:1234 (0A000001 D204), Y = 192.168.1.20:27015 (C0A80114 8769),
//   key = "0123456789abcdef0123456789abcdef".
namespace wirefixtures {

using TZK::NETWORK::TzkNetMsgBase;
using MsgPtr = std::unique_ptr<TzkNetMsgBase>;
using Builder = MsgPtr (*)();

TZK::CORE::TzkDigest PeerA();
TZK::CORE::TzkDigest PeerB();
TZK::NETWORK::TzkNetAddress AddrX();
TZK::NETWORK::TzkNetAddress AddrY();
TZK::CPEER::TzkFileId Key();

MsgPtr AliveRequest();
MsgPtr AliveResponse();
MsgPtr Logout();
MsgPtr LogoutResponse();
MsgPtr Register();
MsgPtr RegisterResponse();
MsgPtr Update();
MsgPtr UpdateResponse();
MsgPtr PeersRequest();
MsgPtr PeersResponse();
MsgPtr FileRequest();
MsgPtr FileResponse();
MsgPtr FileResponseWithoutMap();
MsgPtr PieceRequest();
MsgPtr PieceResponse();
MsgPtr PieceResponseOverflow();
MsgPtr StunCtoS();
MsgPtr StunStoC();
MsgPtr StunReqCtoC();
MsgPtr StunResCtoC();
MsgPtr StunResStoC();
MsgPtr NatCheckRequest();
MsgPtr NatCheckResponse();
MsgPtr StunResult();
MsgPtr BlockRequest();
MsgPtr BlockResponse();
MsgPtr SpeedLimitRequest();
MsgPtr SpeedLimitResponse();
MsgPtr PieceSendEnd();
MsgPtr ConnectedAddress();
MsgPtr PauseSendData();
MsgPtr ResumeSendData();
MsgPtr FileDownFinish();

// Every builder above.
std::vector<Builder> AllBuilders();

} // namespace wirefixtures
