#pragma once

#include "core/TzkStream.h"
#include "net/messages/TzkNetMsgBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wiretest {

using Bytes = std::vector<uint8_t>;

// The fixture values of WireFixtures.h as they appear on the wire.
namespace hex {
const std::string A = "0102030405060708090A0B0C0D0E0F1011121314";
const std::string B = "A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4";
const std::string X = "0A000001 D204";
const std::string Y = "C0A80114 8769";
const std::string U = "FFFFFFFF FFFF";
const std::string K = "30313233343536373839616263646566 30313233343536373839616263646566";
} // namespace hex

// Hexadecimal text (blanks ignored) to bytes.
Bytes FromHex(const std::string& hex);
std::string ToHex(const Bytes& bytes);
// `count` zero bytes as hexadecimal text.
std::string ZeroHex(size_t count);

// The message as header and body, as Serialize writes them.
Bytes Serialized(const TZK::NETWORK::TzkNetMsgBase& msg);
// Packet id byte and zlib stream (level 1) around `message`, as a sender would frame it.
Bytes Pack(const Bytes& message);

} // namespace wiretest
