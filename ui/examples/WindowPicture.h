#pragma once

#include "BrimbleUI/BrimbleUI.h"

#include <string>

namespace brimbledemo {

// Draws a window and what it holds into a PNG file, as it looks now; false when the file could
// not be written (with a line on stderr naming the program).
bool WriteWindowPicture(BrimbleUI::CWindow& window, const std::string& path, const char* program);

} // namespace brimbledemo
