/*
 * Checks two things in the text layer: which installed family Pango really loads for the faces the
 * skin names, and whether DrawText keeps aligned and ellipsized text inside its rectangle.
 * FamilyDrawing loads a description through Pango's default cairo font map and reports the family
 * of the font it actually got. InkColumns scans a canvas for the leftmost and rightmost columns
 * that hold any alpha. The drawing test compares those columns with the width that MeasureText
 * reports.
 */
#include "ui/resources/ResMgr.h"
#include "ui/resources/TextPainter.h"

#include "Canvas.h"
#include "SkinFixture.h"

#include <pango/pangocairo.h>

#include <gtest/gtest.h>

#include <string>

using namespace BrimbleUI;
using uitest::Canvas;
using uitest::Held;

namespace {

// Returns an empty string when no font loads. The description from pango_font_describe is freed
// only after its family has been copied into the std::string, and the font and context are
// released before returning.
std::string FamilyDrawing(const PangoFontDescription* wanted) {
    PangoFontMap* fontMap = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(fontMap);
    PangoFont* font = pango_font_map_load_font(fontMap, context, wanted);
    std::string family;
    if (font != nullptr) {
        PangoFontDescription* real = pango_font_describe(font);
        family = pango_font_description_get_family(real);
        pango_font_description_free(real);
        g_object_unref(font);
    }
    g_object_unref(context);
    return family;
}

// Columns of the canvas that hold ink (any alpha).
std::pair<int, int> InkColumns(const Canvas& canvas) {
    // Starting first past the last column and last at -1 makes a canvas with no ink return
    // {Width(), -1}.
    int first = canvas.Width();
    int last = -1;
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            // The top byte of a pixel is its alpha, so any non-zero value counts as ink.
            if ((canvas.At(x, y) >> 24) != 0) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

TEST(SkinFonts, SkinCjkFacesAreDrawnWithTheInstalledCjkFont) {
    CResMgr resMgr;
    for (const char16_t* face : {u"微软雅黑", u"宋体"}) {
        Held<IFont> font(resMgr.LoadFont(face, -13, 700, 0));
        ASSERT_NE(font, nullptr);
        // Both skin faces are expected to resolve to the same installed family.
        EXPECT_EQ(FamilyDrawing(font->GetHandle()), "WenQuanYi Micro Hei");
    }
}

TEST(TextPainter, AlignsAndEllipsizesInsideTheRectangle) {
    CResMgr resMgr;
    Held<IFont> font(resMgr.LoadFont(u"微软雅黑", -12, 700, 0));
    const std::u16string text = u"当前版本: 1.0.2";
    const TextSize size = MeasureText(font.get(), text);
    EXPECT_GT(size.width, 40);
    EXPECT_GT(size.height, 10);

    Canvas right(200, 30);
    SetTextColor(right.Dc(), Color{231, 202, 168, 0});
    DrawText(right.Dc(), font.get(), text, RECT{0, 0, 200, 30},
             DT_SINGLELINE | DT_RIGHT | DT_END_ELLIPSIS);
    const auto [rightFirst, rightLast] = InkColumns(right);
    // Right-aligned text must start past the box width minus the measured width, with 2 pixels of
    // slack. For example, a width of 80 means the first ink must be after column 118.
    EXPECT_GT(rightFirst, 200 - size.width - 2);
    EXPECT_GE(rightLast, 190);

    // Too long for its box: shortened, and nothing is drawn outside the box.
    Canvas cut(200, 30);
    // Three copies cannot fit in a box 60 pixels wide. The ink must stay within [10, 70) yet reach
    // past column 40, so the text is cut short rather than dropped.
    DrawText(cut.Dc(), font.get(), text + text + text, RECT{10, 0, 70, 30},
             DT_SINGLELINE | DT_END_ELLIPSIS);
    const auto [cutFirst, cutLast] = InkColumns(cut);
    EXPECT_GE(cutFirst, 10);
    EXPECT_LT(cutLast, 70);
    EXPECT_GT(cutLast, 40);
}

} // namespace
