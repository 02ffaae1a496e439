#pragma once

#include <string_view>

namespace BrimbleUI {

// Skin words ("true", "Horizontal", position and style words) are matched ignoring the case of
// ASCII letters.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

} // namespace BrimbleUI
