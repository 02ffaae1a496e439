/*
 * Checks how skin colours become 32-bit ARGB pixels: SkinPixel for one colour, GradientFill for
 * rectangles drawn through a cairo context, and FixUpAlpha for surfaces already drawn. Alpha 0
 * means opaque, except the key colour 1,1,1, which stays fully transparent.
 */
#include "ui/resources/PixelFill.h"

#include "Canvas.h"

#include <gtest/gtest.h>

using namespace BrimbleUI;
using uitest::Canvas;

namespace {

TEST(PixelFill, SkinColoursBecomeWindowPixels) {
    const struct {
        Color color;
        std::uint32_t pixel;
    } cases[] = {
        {{231, 202, 168, 0}, 0xFFE7CAA8u}, // alpha 0 is opaque
        {{1, 1, 1, 0}, 0x00010101u},       // the key colour stays transparent
        {{1, 1, 2, 0}, 0xFF010102u},
        {{200, 100, 50, 128}, 0x80643219u}, // other alphas are premultiplied
        {{255, 255, 255, 255}, 0xFFFFFFFFu},
        {{255, 0, 0, 1}, 0x01010000u},
    };
    // Other alphas scale each channel by alpha/255: at alpha 128, 200 becomes 100 (0x64), 100
    // becomes 50 (0x32) and 50 becomes 25 (0x19).
    for (const auto& c : cases) {
        EXPECT_EQ(SkinPixel(c.color), c.pixel) << std::hex << c.pixel;
    }
}

TEST(PixelFill, SolidFillWritesBytesInsideTranslationAndClipOnly) {
    Canvas canvas(10, 10, 0x12345678u);
    cairo_translate(canvas.Dc(), 2, 3);
    cairo_rectangle(canvas.Dc(), 0, 0, 4, 4);
    cairo_clip(canvas.Dc());
    const Color color{10, 20, 30, 0};
    // The rectangle reaches past the clip on every side. After the (2, 3) translation and the 4 by
    // 4 clip, only x 2..5 and y 3..6 may change. Equal begin and end colours make the fill solid.
    ASSERT_TRUE(GradientFill(canvas.Dc(), RECT{-1, -1, 10, 10}, color, color, true));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
            EXPECT_EQ(canvas.At(x, y), inside ? 0xFF0A141Eu : 0x12345678u) << x << "," << y;
        }
    }
}

TEST(PixelFill, GradientRunsFromBeginToEndAlongItsDirection) {
    const Color black{0, 0, 0, 255};
    const Color white{255, 255, 255, 255};
    Canvas horizontal(64, 4);
    ASSERT_TRUE(GradientFill(horizontal.Dc(), RECT{0, 0, 64, 4}, black, white, true));
    EXPECT_EQ(horizontal.At(0, 0), 0xFF000000u);
    for (int x = 1; x < 64; ++x) {
        // Blue rises strictly from each column to the next, so the 64 columns are all distinct
        // shades.
        EXPECT_GT(horizontal.At(x, 0) & 0xFF, horizontal.At(x - 1, 0) & 0xFF);
        EXPECT_EQ(horizontal.At(x, 3), horizontal.At(x, 0));
    }
    Canvas vertical(4, 64);
    ASSERT_TRUE(GradientFill(vertical.Dc(), RECT{0, 0, 4, 64}, black, white, false));
    EXPECT_EQ(vertical.At(3, 0), 0xFF000000u);
    EXPECT_GT(vertical.At(0, 63) & 0xFF, 0xF0u);
    EXPECT_EQ(vertical.At(0, 40), vertical.At(3, 40));
}

TEST(PixelFill, FixUpMakesAlphaZeroOpaqueExceptTheKey) {
    Canvas canvas(4, 1);
    const std::uint32_t before[] = {0x00010101u, 0x00010102u, 0x80404040u, 0x00000000u};
    const std::uint32_t after[] = {0x00000000u, 0xFF010102u, 0x80404040u, 0xFF000000u};
    for (int x = 0; x < 4; ++x) {
        canvas.Set(x, 0, before[x]);
    }
    // The key at alpha 0 becomes fully transparent, other alpha-0 pixels get alpha 0xFF, and
    // partial alpha is kept.
    FixUpAlpha(canvas.Surface());
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(canvas.At(x, 0), after[x]) << x;
    }
}

} // namespace
