#pragma once

#include <cairo.h>

namespace skinart {

// The product's emblem: a cut amber stone set in a copper ring, centred at (cx, cy). Used in the
// title area of the main window and as the application icon.
void DrawEmblem(cairo_t* cr, double cx, double cy, double radius);

} // namespace skinart
