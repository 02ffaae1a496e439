#pragma once

#include <cstdint>

namespace TZK {
namespace NETWORK {

// One message per reliable packet: the packet id byte, then a zlib stream (header, deflate data,
// Adler-32; window 15) holding header and body.
constexpr uint8_t NET_MSG_PACKET_ID = 0x86;
// The largest message (header plus body) that is sent or accepted, and the size of the buffers
// the network threads reuse.
constexpr uint32_t NET_MSG_MAX_SIZE = 2097152;

} // namespace NETWORK
} // namespace TZK
