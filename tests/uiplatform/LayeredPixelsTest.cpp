#include "ui/platform/LayeredPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using BrimbleUI::RECT;
using namespace BrimbleUI::ws;

// A bitmap from rows of characters: '#' opaque, '+' half transparent, '.' fully transparent.
struct TestBitmap {
    std::vector<uint32_t> pixels;
    BitmapView view;
    explicit TestBitmap(const std::vector<std::string>& rows) {
        const int width = static_cast<int>(rows[0].size());
        for (const auto& row : rows) {
            for (char c : row) {
                pixels.push_back(c == '#' ? 0xFF204060u : c == '+' ? 0x80102030u : 0u);
            }
        }
        view = BitmapView{reinterpret_cast<const uint8_t*>(pixels.data()), width,
                          static_cast<int>(rows.size()), width * 4};
    }
};

TEST(OpaqueRegion, MergesEqualRowsIntoBands) {
    const TestBitmap bitmap({
        "..##..#",
        "..##..#",
        "+.....#",
        ".......",
    });
    const std::vector<RECT> expected = {
        {2, 0, 4, 2},
        {6, 0, 7, 2}, // two rows with the same runs: one band
        {0, 2, 1, 3},
        {6, 2, 7, 3}, // partial alpha takes input too
    };
    EXPECT_EQ(OpaqueRegion(bitmap.view), expected);
}

TEST(OpaqueRegion, FullyTransparentHasNoRectangles) {
    const TestBitmap bitmap({"...", "..."});
    EXPECT_TRUE(OpaqueRegion(bitmap.view).empty());
}

TEST(OpaqueRegion, RespectsStridePadding) {
    // Two pixels per row, stride of three: the padding pixel is opaque but must be ignored.
    const uint32_t pixels[] = {0, 0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0, 0xFFFFFFFFu};
    const BitmapView view{reinterpret_cast<const uint8_t*>(pixels), 2, 2, 12};
    EXPECT_EQ(OpaqueRegion(view), (std::vector<RECT>{{1, 0, 2, 1}, {0, 1, 1, 2}}));
}

// Every pixel with alpha lies in some rectangle: a visible pixel must always take clicks.
bool Covers(const std::vector<RECT>& rects, const BitmapView& view) {
    for (int y = 0; y < view.height; ++y) {
        for (int x = 0; x < view.width; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, view.pixels + static_cast<size_t>(y) * view.stride + x * 4, 4);
            const bool covered = std::any_of(rects.begin(), rects.end(), [&](const RECT& r) {
                return BrimbleUI::RectContains(r, BrimbleUI::POINT{x, y});
            });
            if ((pixel >> 24) != 0 && !covered) {
                return false;
            }
        }
    }
    return true;
}

TEST(OpaqueRegion, SpeckledAlphaStaysWithinTheRectangleLimit) {
    // Every 7th pixel transparent, shifting each row: exact, this would be ~9000 rectangles.
    std::vector<std::string> rows;
    for (int y = 0; y < 160; ++y) {
        std::string row(400, '#');
        for (int x = (y * 3) % 7; x < 400; x += 7) {
            row[x] = '.';
        }
        rows.push_back(row);
    }
    const TestBitmap bitmap(rows);
    const auto rects = OpaqueRegion(bitmap.view, 64);
    EXPECT_LE(rects.size(), 64u);
    EXPECT_TRUE(Covers(rects, bitmap.view));
}

TEST(OpaqueRegion, LastResortIsTheBoundingBox) {
    const TestBitmap bitmap({
        ".....",
        ".#.#.",
        "..#..",
        ".....",
    });
    // The gap in row 1 closed: two bands; then no joining gets below two: the bounding box.
    EXPECT_EQ(OpaqueRegion(bitmap.view, 2), (std::vector<RECT>{{1, 1, 4, 2}, {2, 2, 3, 3}}));
    EXPECT_EQ(OpaqueRegion(bitmap.view, 1), (std::vector<RECT>{{1, 1, 4, 3}}));
}

TEST(ApplyConstantAlpha, ScalesEveryChannelAndLeavesFullAlphaAlone) {
    const TestBitmap bitmap({"#+"});
    std::vector<uint8_t> scratch;
    EXPECT_EQ(ApplyConstantAlpha(bitmap.view, 255, scratch).pixels, bitmap.view.pixels);

    const BitmapView half = ApplyConstantAlpha(bitmap.view, 128, scratch);
    uint32_t out[2];
    std::memcpy(out, half.pixels, sizeof out);
    // 0xFF204060 * 128/255 (rounded) per channel; 0x80102030 likewise.
    EXPECT_EQ(out[0], 0x80102030u);
    EXPECT_EQ(out[1], 0x40081018u);

    const BitmapView none = ApplyConstantAlpha(bitmap.view, 0, scratch);
    EXPECT_TRUE(OpaqueRegion(none).empty()); // alpha 0 lets every click through
}

} // namespace
