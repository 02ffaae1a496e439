#pragma once

#include "BrimbleUI/BrimbleTypes.h"

namespace BrimbleUI {

// The screen rectangle anchors measure against when they have no aim window: the calling UI
// thread's screen, or an empty rectangle on a thread without a display connection.
RECT DesktopRect();

} // namespace BrimbleUI
