#pragma once

#include "BrimbleUI/BrimbleLayout.h"

namespace BrimbleUI {

// The point of a window a skin names with a word ("LeftTop", "CenterCenter", ...; matched ignoring
// case); LeftTop for a missing or unknown word.
CRange::Position PositionOf(const char16_t* word);

} // namespace BrimbleUI
