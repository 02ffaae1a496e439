/*
 * Converts between hex text with blanks and bytes, serializes a message into a stream of maximum
 * message size, and frames bytes as the packet id byte plus a level-1 zlib stream. Both test files
 * use these to build golden and hostile packets.
 */
#include "WireTestUtil.h"

#include "net/messages/TzkNetPacket.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <zlib.h>

namespace wiretest {

Bytes FromHex(const std::string& hex) {
    std::string digits;
    for (char c : hex) {
        // Blanks are removed first, so "0104 806B" can be grouped however the table reads best.
        if (!std::isspace(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    // An odd digit count throws rather than guessing where the lone nibble belongs.
    if (digits.size() % 2 != 0) {
        throw std::invalid_argument("odd number of hexadecimal digits");
    }
    Bytes bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::string ToHex(const Bytes& bytes) {
    std::string hex;
    for (uint8_t byte : bytes) {
        char digits[3];
        // Uppercase and two digits per byte, so ToHex(FromHex(text)) gives the same form for both
        // sides of a comparison.
        std::snprintf(digits, sizeof(digits), "%02X", byte);
        hex += digits;
    }
    return hex;
}

std::string ZeroHex(size_t count) {
    return std::string(count * 2, '0');
}

Bytes Serialized(const TZK::NETWORK::TzkNetMsgBase& msg) {
    TZK::CORE::TzkStream stream;
    // Sized for the largest message, so any message that can be encoded fits. A failed Serialize
    // returns 0, which gives empty Bytes.
    stream.Allocate(TZK::NETWORK::NET_MSG_MAX_SIZE);
    const uint32_t length = msg.Serialize(stream);
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + length);
}

Bytes Pack(const Bytes& message) {
    // compressBound gives the worst-case output size. compress2 replaces length with the bytes
    // actually written, and the final resize keeps only those plus the id byte.
    uLongf length = compressBound(message.size());
    Bytes packet(length + 1);
    packet[0] = TZK::NETWORK::NET_MSG_PACKET_ID;
    if (compress2(packet.data() + 1, &length, message.data(), message.size(), 1) != Z_OK) {
        throw std::runtime_error("compress2 failed");
    }
    packet.resize(length + 1);
    return packet;
}

} // namespace wiretest
