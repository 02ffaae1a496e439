#pragma once

#include "Canvas.h"

namespace skinart {

// The four looks of a skin button, in the order the skin lists them.
enum class Look { Normal, Hover, Pushed, Disabled };

// The three large buttons that share one place in the main window.
enum class PushButton { Start, Pause, Install };

void DrawPushButton(Canvas& canvas, PushButton button, Look look);
// The small folder button inside the path field.
void DrawBrowseButton(Canvas& canvas, Look look);
// The window buttons in the title area. The skin shows their pushed look also when disabled.
void DrawCloseButton(Canvas& canvas, Look look);
void DrawMinimiseButton(Canvas& canvas, Look look);

} // namespace skinart
