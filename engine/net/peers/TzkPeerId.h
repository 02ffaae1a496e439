#pragma once

#include "core/TzkDigest.h"

#include <cstdint>

namespace TZK {
namespace CORE {
class TzkHardWareInfoI;
}
namespace P2P {

// The peer id of this engine: the SHA-1 of the machine's adapter address text, so one machine
// keeps its id across starts. Without the hardware service (null), or when it throws, the id of
// a fresh GUID instead, which differs at every start.
CORE::TzkDigest PeerIdFromAdapters(CORE::TzkHardWareInfoI* pInfo);

// The SHA-1 of 64 bytes: the GUID as "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}"
// (38 characters) followed by zero bytes. `guid` holds the 16 GUID bytes in RFC 4122 order.
CORE::TzkDigest PeerIdFromGuid(const uint8_t (&guid)[16]);
// The same for a freshly generated GUID.
CORE::TzkDigest PeerIdFromNewGuid();

} // namespace P2P
} // namespace TZK
