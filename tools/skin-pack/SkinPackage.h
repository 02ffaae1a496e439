#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace skinpack {

// Longest entry name the packer accepts, in bytes: the longest file name Linux allows.
constexpr std::size_t kMaxNameBytes = 255;

// The byte stream of a skin package as the UI library reads it: a little-endian 32-bit entry
// count, then for every entry a flag byte (0: data follows), the 32-bit name length, the name
// bytes without terminator, the 32-bit data length and the data.
class SkinPackage {
public:
    // Appends an entry. Throws std::runtime_error for an empty or oversize name, a name with
    // control bytes, a name that repeats an earlier one ignoring ASCII case (the reader would
    // only ever find the first), or data too long for a 32-bit length.
    void Add(const std::string& name, std::string data);

    std::string Bytes() const;

private:
    struct Entry {
        std::string name;
        std::string data;
    };
    std::vector<Entry> m_entries;
};

} // namespace skinpack
