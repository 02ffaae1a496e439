/*
 * Converts between UTF-8 and little-endian UTF-16 strings through iconv, with one template serving
 * both directions.
 */
#include "ExampleText.h"

#include <iconv.h>

namespace brimbledemo {

namespace {

template <typename Out, typename In>
Out Convert(const char* to, const char* from, const In& input) {
    iconv_t convert = iconv_open(to, from);
    // iconv_open reports failure as (iconv_t)-1, and the caller gets an empty string.
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    // The input is copied into a mutable buffer because iconv advances a non-const char pointer.
    std::string source(reinterpret_cast<const char*>(input.data()),
                       input.size() * sizeof(typename In::value_type));
    // UTF-8 takes at most 3 bytes per UTF-16 unit, and UTF-16 one unit per UTF-8 byte.
    Out output(source.size() * 2 + 4, typename Out::value_type{});
    char* in = source.data();
    size_t inLeft = source.size();
    auto* out = reinterpret_cast<char*>(output.data());
    size_t outLeft = output.size() * sizeof(typename Out::value_type);
    const size_t converted = iconv(convert, &in, &inLeft, &out, &outLeft);
    iconv_close(convert);
    if (converted == static_cast<size_t>(-1)) {
        return {};
    }
    // outLeft counts unused bytes. Example: 6 UTF-8 bytes give a 16-unit buffer; writing 5 units
    // leaves 22 bytes, so 11 units are dropped.
    output.resize(output.size() - outLeft / sizeof(typename Out::value_type));
    return output;
}

} // namespace

std::u16string Utf8ToUtf16(const std::string& utf8) {
    return Convert<std::u16string>("UTF-16LE", "UTF-8", utf8);
}

std::string Utf16ToUtf8(const std::u16string& utf16) {
    return Convert<std::string>("UTF-8", "UTF-16LE", utf16);
}

} // namespace brimbledemo
