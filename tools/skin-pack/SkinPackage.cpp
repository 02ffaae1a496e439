/*
 * Keeps the entries in insertion order and serialises them in the layout SkinPackage.h describes.
 * Add checks each name and size before storing the entry, so Bytes never meets a value too long
 * for its 32-bit fields.
 */
#include "SkinPackage.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace skinpack {

namespace {

// Name lengths, data lengths and the entry count all go into 32-bit fields.
constexpr std::uint64_t kMaxLength = std::numeric_limits<std::uint32_t>::max();

void AppendLe32(std::string& bytes, std::uint64_t value) {
    // Writes the least significant byte first, so 0x01020304 is appended as 04 03 02 01. Bits
    // above 32 are dropped, and the limits in Add ensure no stored value has any.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
}

// Only ASCII letters are folded. Bytes outside A to Z compare exactly, so "É.png" and "é.png"
// count as different names.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return LowerAscii(x) == LowerAscii(y);
           });
}

} // namespace

void SkinPackage::Add(const std::string& name, std::string data) {
    if (name.empty()) {
        throw std::runtime_error("an entry name is empty");
    }
    if (name.size() > kMaxNameBytes) {
        throw std::runtime_error("entry name \"" + name.substr(0, 40) + "...\" is " +
                                 std::to_string(name.size()) + " bytes long, more than " +
                                 std::to_string(kMaxNameBytes));
    }
    // Bytes below 0x20 and DEL count as control bytes. The cast keeps bytes of 0x80 and above,
    // which are negative as char, from being counted.
    if (std::any_of(name.begin(), name.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7F;
        })) {
        throw std::runtime_error("entry name \"" + name + "\" holds a control character");
    }
    // Each Add scans every earlier entry.
    for (const Entry& entry : m_entries) {
        if (EqualIgnoringAsciiCase(entry.name, name)) {
            throw std::runtime_error("entry name \"" + name + "\" repeats \"" + entry.name +
                                     "\" (names are matched ignoring case)");
        }
    }
    if (data.size() > kMaxLength) {
        throw std::runtime_error("entry \"" + name + "\" is larger than 4 GiB");
    }
    if (m_entries.size() >= kMaxLength) {
        throw std::runtime_error("too many entries");
    }
    m_entries.push_back(Entry{name, std::move(data)});
}

std::string SkinPackage::Bytes() const {
    // The exact size is reserved first. An entry "a.xml" with 10 data bytes takes 1 + 4 + 5 + 4 +
    // 10 = 24 bytes, or 28 together with the count.
    std::size_t size = 4;
    for (const Entry& entry : m_entries) {
        size += 1 + 4 + entry.name.size() + 4 + entry.data.size();
    }
    std::string bytes;
    bytes.reserve(size);
    AppendLe32(bytes, m_entries.size());
    for (const Entry& entry : m_entries) {
        bytes += '\0';
        AppendLe32(bytes, entry.name.size());
        bytes += entry.name;
        AppendLe32(bytes, entry.data.size());
        bytes += entry.data;
    }
    return bytes;
}

} // namespace skinpack
