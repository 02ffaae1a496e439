#pragma once

#include <cstdint>

namespace TZK {
namespace NETWORK {

// Message identifiers of the peer protocol. The gaps (0x405, 0x406, 0x418, 0x419, 0x41B to
// 0x41D) are not used.
constexpr uint16_t ID_OF_NET_MSG_ALIVE_REQUEST = 0x401;
constexpr uint16_t ID_OF_NET_MSG_ALIVE_RESPONSE = 0x402;
constexpr uint16_t ID_OF_NET_MSG_PEER_LOGOUT_REQUEST = 0x403;
constexpr uint16_t ID_OF_NET_MSG_PEER_LOGOUT_RESPONSE = 0x404;
constexpr uint16_t ID_OF_NET_MSG_PEER_REGISTER_REQUEST = 0x407;
constexpr uint16_t ID_OF_NET_MSG_PEER_REGISTER_RESPONSE = 0x408;
constexpr uint16_t ID_OF_NET_MSG_PEER_UPDATE_REQUEST = 0x409;
constexpr uint16_t ID_OF_NET_MSG_PEER_UPDATE_RESPONSE = 0x40A;
constexpr uint16_t ID_OF_NET_MSG_PEERS_REQUEST = 0x40B;
constexpr uint16_t ID_OF_NET_MSG_PEERS_RESPONSE = 0x40C;
constexpr uint16_t ID_OF_NET_MSG_PEER_FILE_REQUEST = 0x40D;
constexpr uint16_t ID_OF_NET_MSG_PEER_FILE_RESPONSE = 0x40E;
constexpr uint16_t ID_OF_NET_MSG_PEER_PIECE_REQUEST = 0x40F;
constexpr uint16_t ID_OF_NET_MSG_PEER_PIECE_RESPONSE = 0x410;
constexpr uint16_t ID_OF_NET_MSG_PEER_P2P_REQUEST_CTOS = 0x411;
constexpr uint16_t ID_OF_NET_MSG_PEER_P2P_REQUEST_STOC = 0x412;
constexpr uint16_t ID_OF_NET_MSG_PEER_P2P_REQUEST_CTOC = 0x413;
constexpr uint16_t ID_OF_NET_MSG_PEER_P2P_RESPONSE_CTOC = 0x414;
constexpr uint16_t ID_OF_NET_MSG_PEER_P2P_RESPONSE_STOC = 0x415;
constexpr uint16_t ID_OF_NET_MSG_PEER_P2P_NATCHECK_REQ = 0x416;
constexpr uint16_t ID_OF_NET_MSG_PEER_P2P_NATCHECK_RES = 0x417;
constexpr uint16_t ID_OF_NET_MSG_P2P_STUN_RESULT_REQUEST = 0x41A;
constexpr uint16_t ID_OF_NET_MSG_P2P_BLOCK_REQUEST = 0x41E;
constexpr uint16_t ID_OF_NET_MSG_P2P_BLOCK_RESPONSE = 0x41F;
constexpr uint16_t ID_OF_NET_MSG_SPEED_LIMIT_REQUEST = 0x420;
constexpr uint16_t ID_OF_NET_MSG_SPEED_LIMIT_RESPONSE = 0x421;
constexpr uint16_t ID_OF_NET_MSG_FILE_PIECE_SEND_END = 0x422;
constexpr uint16_t ID_OF_NET_MSG_CONNECTED_ADDR_RESPONSE = 0x423;
constexpr uint16_t ID_OF_NET_MSG_PAUSE_SEND_DATA_REQUEST = 0x424;
constexpr uint16_t ID_OF_NET_MSG_RESUME_SEND_DATA_REQUEST = 0x425;
constexpr uint16_t ID_OF_NET_MSG_FILE_DOWN_FINISH_REQUEST = 0x426;

// Header result codes.
constexpr uint16_t MSG_OK = 0;
constexpr uint16_t MSG_INVALID = 1;          // the request cannot be served
constexpr uint16_t MSG_REEUEST_OVERFLOW = 2; // the serving peer has too many requests pending

// Local origin of a message (never on the wire).
constexpr uint32_t MSG_CHANNEL_PEER = 0;
constexpr uint32_t MSG_CHANNEL_HTTP = 1;

} // namespace NETWORK
} // namespace TZK
