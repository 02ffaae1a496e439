#pragma once

// Conversions between the UTF-8 of files, Xlib and the program and the UTF-16 of the library's
// texts. Malformed input (bad or truncated sequences, overlong forms, surrogates in UTF-8, lone
// surrogates in UTF-16) becomes U+FFFD; nothing is dropped silently and nothing throws.

#include <string>
#include <string_view>

namespace BrimbleUI {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

} // namespace BrimbleUI
