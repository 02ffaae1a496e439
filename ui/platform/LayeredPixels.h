#pragma once

// Pixel work for presenting a layered window: applying the constant alpha and finding the pixels
// that take input (alpha not 0) as rectangles for the input shape.

#include "ui/platform/Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace BrimbleUI::ws {

// The bitmap with every channel multiplied by constantAlpha/255 (rounded), written into scratch;
// the bitmap itself when constantAlpha is 255.
BitmapView ApplyConstantAlpha(const BitmapView& bitmap, uint8_t constantAlpha,
                              std::vector<uint8_t>& scratch);

// The most rectangles a shape region gets. Beyond some thousands the request outgrows what the
// server takes in one piece and the server itself slows to a crawl handling the region.
constexpr size_t kMaxRegionRects = 1024;

// Rectangles covering the pixels whose alpha is not 0, in y-x banded order (rows with the same
// runs merged into one band), as an X shape region wants them. Exact while that takes at most
// maxRects rectangles; for finer patterns (dithered or speckled alpha) nearby runs of a row are
// joined across ever wider gaps, and at last the region is the bounding box of those pixels: a
// few transparent pixels then take clicks, but every visible one always does.
std::vector<RECT> OpaqueRegion(const BitmapView& bitmap, size_t maxRects = kMaxRegionRects);

} // namespace BrimbleUI::ws
