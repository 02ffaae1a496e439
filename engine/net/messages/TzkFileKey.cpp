/*
 * Converts a 32-byte file key from text and back to plain or hexadecimal text.
 */
#include "net/messages/TzkFileKey.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace TZK {
namespace NETWORK {

TzkFileKey::TzkFileKey(const std::string& md5Text) {
    // Unused bytes stay zero from m_Key's initializer; longer text is cut at 32.
    std::copy_n(md5Text.begin(), std::min(md5Text.size(), SIZE), m_Key.begin());
}

std::string TzkFileKey::Text() const {
    return std::string(m_Key.data(), strnlen(m_Key.data(), SIZE));
}

std::string TzkFileKey::HexText() const {
    std::string text;
    text.reserve(SIZE * 2);
    for (char c : m_Key) {
        char digits[3];
        // The unsigned cast keeps bytes above 0x7F at two digits; three chars hold them plus the
        // terminator.
        std::snprintf(digits, sizeof(digits), "%02X", static_cast<unsigned char>(c));
        text += digits;
    }
    return text;
}

} // namespace NETWORK
} // namespace TZK
