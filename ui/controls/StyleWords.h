#pragma once

#include <cstddef>
#include <cstdint>

namespace BrimbleUI {

struct StyleWord {
    const char16_t* word;
    std::uint32_t bits;
};

// The OR of the bits of comma-separated style words: blanks around a word are ignored, words are
// matched ignoring case, unknown words add nothing. 0 for a null text.
std::uint32_t StyleBitsOf(const char16_t* words, const StyleWord* table, std::size_t count);
template <std::size_t N>
std::uint32_t StyleBitsOf(const char16_t* words, const StyleWord (&table)[N]) {
    return StyleBitsOf(words, table, N);
}

// The window style words of a top-level definition ("NoAppWnd", "MaxSize", "Resizing",
// "TopMost", "AcceptFile", "MinSize", "CenterPos").
std::uint32_t WindowStyleBits(const char16_t* words);

} // namespace BrimbleUI
