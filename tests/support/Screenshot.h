#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// What an X screen shows, as 0xRRGGBB pixels, for pixel checks in window tests.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Writes a PNG (for looking at a failure); false on error.
    bool writePng(const std::string& path) const;
};

// Grabs the root window of the display (":N") with XGetImage; empty on failure.
Screenshot GrabScreen(const std::string& display);

} // namespace testsupport
