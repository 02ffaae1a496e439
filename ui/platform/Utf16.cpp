/*
 * Converts between UTF-8 and UTF-16 one code point at a time. A decoding step yields a code point,
 * or U+FFFD for anything malformed, and an append helper encodes it in the other form. Utf8ToUtf16
 * relies on DecodeUtf8 consuming at least one byte per call, so its loop always ends. Utf16ToUtf8
 * pairs surrogates itself.
 */
#include "ui/platform/Utf16.h"

#include <cstdint>

namespace BrimbleUI {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Callers pass only values up to 0x10FFFF that are not surrogates. For U+1F600: 0xF600 after the
// subtraction, high unit 0xD800 + 0x3D = 0xD83D, low unit 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// The byte count follows the thresholds: below 0x80 one byte, below 0x800 two, below 0x10000
// three, otherwise four.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one code point at utf8[i]; advances i past what was consumed (at least one byte).
char32_t DecodeUtf8(std::string_view utf8, size_t& i) {
    const auto lead = static_cast<uint8_t>(utf8[i++]);
    if (lead < 0x80) {
        return lead;
    }
    size_t length;
    char32_t cp;
    char32_t minimum;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, and leads above 0xF4 would
    // exceed 0x10FFFF, so both fall to the replacement branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3, cp = lead & 0x07, minimum = 0x10000;
    } else {
        return kReplacement; // continuation byte, overlong lead or out of range
    }
    for (size_t k = 0; k < length; ++k) {
        if (i >= utf8.size() || (static_cast<uint8_t>(utf8[i]) & 0xC0) != 0x80) {
            return kReplacement; // truncated: the byte that broke the sequence is read anew
        }
        cp = (cp << 6) | (static_cast<uint8_t>(utf8[i++]) & 0x3F);
    }
    // The minimum check rejects overlong longer forms: E0 80 80 decodes to 0, which is below
    // 0x800, so it becomes U+FFFD.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return kReplacement;
    }
    return cp;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Each UTF-8 byte yields at most one UTF-16 unit (four bytes give two units), so this size is
    // enough.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        AppendUtf16(out, DecodeUtf8(utf8, i));
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // Three bytes per unit is an upper bound: a lone unit, U+FFFD included, needs at most three
    // bytes, and a surrogate pair needs four for its two units.
    out.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

} // namespace BrimbleUI
