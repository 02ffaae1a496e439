/*
 * Stores a digest's 20 raw bytes and compares digests by those bytes alone. Every Set also
 * rebuilds the text, so the text never lags the bytes.
 */
#include "core/TzkDigest.h"

#include <cstring>

namespace TZK::CORE {

void TzkDigest::Set(const uint8_t* pBytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    memcpy(m_digest, pBytes, kBytes);
    m_zero = 0;
    for (size_t i = 0; i < kBytes; ++i) {
        // Each byte gives two digits, high nibble first: the byte 0x3F becomes "3F" at text
        // positions 2i and 2i+1.
        m_szText[2 * i] = kDigits[m_digest[i] >> 4];
        m_szText[2 * i + 1] = kDigits[m_digest[i] & 0x0F];
    }
    m_szText[kTextLength] = '\0';
}

bool TzkDigest::operator==(const TzkDigest& other) const {
    return memcmp(m_digest, other.m_digest, kBytes) == 0;
}

} // namespace TZK::CORE
