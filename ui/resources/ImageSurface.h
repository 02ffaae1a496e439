#pragma once

#include "BrimbleUI/BrimbleTypes.h"

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace BrimbleUI {

// cairo image surfaces (32-bit premultiplied ARGB) as the library's bitmaps.

// A surface from straight (not premultiplied) RGBA bytes, rows top-down. Null on failure.
cairo_surface_t* SurfaceFromRgba(const std::uint8_t* rgba, int width, int height);
// Straight RGBA bytes of a surface, rows top-down, for the image writers.
std::vector<std::uint8_t> RgbaFromSurface(cairo_surface_t* surface);
// A grey copy: every colour channel becomes 0.30 red + 0.59 green + 0.11 blue; alpha stays.
cairo_surface_t* GreySurface(cairo_surface_t* surface);

// Draws the `src` part of `image` scaled into `dst` on `dc`, with a constant alpha. Sampling
// never reaches outside `src`, so the pieces of a nine-grid do not bleed into each other.
void PaintScaled(cairo_t* dc, cairo_surface_t* image, const RECT& src, const RECT& dst,
                 double alpha = 1.0);

} // namespace BrimbleUI
