#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace TZK {
namespace NETWORK {

// The key of one package file: the 32-character MD5 text of the whole file, carried on the wire
// as 32 bytes without terminator. Keys order and compare by those bytes (case-sensitive).
class TzkFileKey {
public:
    static constexpr size_t SIZE = 32;

    TzkFileKey() = default;
    // The first 32 characters of `md5Text`, zero-filled when shorter.
    explicit TzkFileKey(const std::string& md5Text);

    const std::array<char, SIZE>& Bytes() const { return m_Key; }
    std::array<char, SIZE>& Bytes() { return m_Key; }
    // The key as text (up to its first zero byte): the form logs and file tables use.
    std::string Text() const;
    // Each of the 32 bytes as "%02X": 64 upper-case hexadecimal digits.
    std::string HexText() const;

    friend bool operator==(const TzkFileKey& a, const TzkFileKey& b) { return a.m_Key == b.m_Key; }
    friend bool operator!=(const TzkFileKey& a, const TzkFileKey& b) { return a.m_Key != b.m_Key; }
    friend bool operator<(const TzkFileKey& a, const TzkFileKey& b) { return a.m_Key < b.m_Key; }

private:
    std::array<char, SIZE> m_Key{};
};

} // namespace NETWORK
} // namespace TZK
