#pragma once

#include <cstddef>
#include <cstdint>

namespace TZK::CORE {

// A SHA-1 digest with its text: 20 bytes, a zero byte, then 40 upper-case hexadecimal digits
// ("%02X" per byte) and a terminator. Piece digests and peer ids are kept in this form.
struct TzkDigest {
    static constexpr size_t kBytes = 20;
    static constexpr size_t kTextLength = 40;

    uint8_t m_digest[kBytes] = {};
    uint8_t m_zero = 0;
    char m_szText[kTextLength + 1] = {};

    TzkDigest() = default;
    explicit TzkDigest(const uint8_t* pBytes) { Set(pBytes); }

    // Copies 20 bytes and renders their text.
    void Set(const uint8_t* pBytes);
    const char* GetText() const { return m_szText; }
    bool operator==(const TzkDigest& other) const;
    bool operator!=(const TzkDigest& other) const { return !(*this == other); }
};

} // namespace TZK::CORE
