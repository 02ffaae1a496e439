/*
 * Fills a file id from text, keeping the upper-case hexadecimal rendering of its 32 bytes, and
 * checks whether a text is exactly 32 hexadecimal digits.
 */
#include "config/TzkFileId.h"

#include <cstdio>

namespace TZK {
namespace CPEER {

void TzkFileId::Set(const char* szText) {
    std::memset(m_szId, 0, sizeof(m_szId));
    std::memset(m_szHex, 0, sizeof(m_szHex));
    if (szText == nullptr) {
        return;
    }
    // Shorter text leaves the rest zero, so each missing byte renders as "00".
    std::strncpy(m_szId, szText, kLength);
    for (size_t i = 0; i < kLength; ++i) {
        // Size 3 holds two digits plus a NUL, which the next pass overwrites.
        std::snprintf(m_szHex + 2 * i, 3, "%02X", static_cast<unsigned char>(m_szId[i]));
    }
}

bool TzkFileId::IsValidText(const std::string& strText) {
    if (strText.size() != kLength) {
        return false;
    }
    for (const char c : strText) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace CPEER
} // namespace TZK
