#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace TZK {
namespace CPEER {

// The file id: the whole file's MD5 as 32 characters (as the torrent description gives them),
// with the upper-case hexadecimal rendering ("%02X" per byte) of those 32 text bytes. Ids
// compare and order by the bytes of the 32-character text.
struct TzkFileId {
    static constexpr size_t kLength = 32;

    char m_szId[kLength + 1] = {};
    char m_szHex[2 * kLength + 1] = {};

    TzkFileId() = default;
    // Takes exactly 32 characters of szText (fewer leave the rest zero).
    explicit TzkFileId(const char* szText) { Set(szText); }

    void Set(const char* szText);
    // Whether a text is an MD5 text: exactly 32 hexadecimal digits.
    static bool IsValidText(const std::string& strText);
    const char* GetText() const { return m_szId; }
    const char* GetHex() const { return m_szHex; }
    bool IsEmpty() const { return m_szId[0] == '\0'; }

    bool operator<(const TzkFileId& other) const {
        return std::memcmp(m_szId, other.m_szId, kLength) < 0;
    }
    bool operator==(const TzkFileId& other) const {
        return std::memcmp(m_szId, other.m_szId, kLength) == 0;
    }
    bool operator!=(const TzkFileId& other) const { return !(*this == other); }
};

} // namespace CPEER
} // namespace TZK
