#pragma once

#include <string>

namespace brimbledemo {

// The library takes and gives UTF-16; command lines and terminals are UTF-8. Empty for text that
// does not convert.
std::u16string Utf8ToUtf16(const std::string& utf8);
std::string Utf16ToUtf8(const std::u16string& utf16);

} // namespace brimbledemo
