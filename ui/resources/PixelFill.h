#pragma once

#include "BrimbleUI/BrimbleTypes.h"

#include <cairo.h>

#include <cstdint>

namespace BrimbleUI {

// Byte-exact pixel work on the 32-bit premultiplied surfaces the windows are rendered into.
//
// A render starts from the key colour: red = green = blue = 1 with alpha 0, which stays fully
// transparent in the window. A pixel that ends up with alpha 0 and any other colour is made
// opaque, so a skin colour with alpha 0 means "opaque".
constexpr Color kKeyColor{1, 1, 1, 0};

// The premultiplied pixel (0xAARRGGBB) a skin colour puts into a window bitmap: alpha 0 is
// opaque (the key colour stays transparent), any other alpha is kept and the colour channels
// are premultiplied with it.
std::uint32_t SkinPixel(Color color);

// Fills `rect` (user coordinates of `dc`, which must draw into an image surface with at most an
// integer translation) with a gradient from `begin` at the left (top) edge to `end` at the
// right (bottom) edge, writing the bytes directly rather than blending them. The current clip
// of `dc` is respected. Returns false when `dc` cannot be filled this way.
bool GradientFill(cairo_t* dc, const RECT& rect, Color begin, Color end, bool horizontal);

// The last step of a render: alpha-0 pixels that are not the key colour become opaque, key
// pixels become fully transparent (all bytes 0).
void FixUpAlpha(cairo_surface_t* surface);

} // namespace BrimbleUI
