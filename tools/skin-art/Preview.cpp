/*
 * Draws each skin image into a canvas of its own and copies it onto a window-sized canvas at the
 * box its control has in SkinGeometry. It then lays the sample texts over the images and writes
 * the result as PNG. Images come from FindSkinImage by name, so the preview draws the same
 * pictures RenderSkinImages writes, and an unknown name throws std::runtime_error from there. All
 * images are placed before any text, so every text lies on top.
 */
#include "Preview.h"

#include "Canvas.h"
#include "SkinGeometry.h"
#include "SkinImages.h"

namespace skinart {

namespace {

namespace g = geometry;
using namespace palette;

// The faces and sizes MainDialog.xml gives its texts.
const TextStyle kPathFont{"微软雅黑", 13, PANGO_WEIGHT_BOLD};
const TextStyle kInfoFont{"微软雅黑", 12, PANGO_WEIGHT_BOLD};
const TextStyle kVersionFont{"微软雅黑", 15, PANGO_WEIGHT_BOLD};

// The sample progress, 62.4%, matching the progress text below. It sets the width of the filled
// bar.
constexpr double kProgress = 0.624;

// Draws a skin image at a place of the window, scaled horizontally to `width` when given.
void Place(Canvas& preview, const char* name, const Box& box, double width = 0) {
    const SkinImage image = FindSkinImage(name);
    Canvas canvas(image.width, image.height);
    image.draw(canvas);
    cairo_t* cr = preview.Cr();
    cairo_save(cr);
    cairo_translate(cr, box.left, box.top);
    // Only the filled progress bar passes a width. The clip limits the paint to `width` columns,
    // and the scale stretches the image's own width onto them; the height is never scaled.
    if (width > 0) {
        cairo_rectangle(cr, 0, 0, width, image.height);
        cairo_clip(cr);
        cairo_scale(cr, width / image.width, 1);
    }
    cairo_set_source_surface(cr, canvas.Surface(), 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
}

enum class Align { Left, Right };

void Text(Canvas& preview, const std::string& text, const TextStyle& style, Rgb color,
          const Box& box, Align align) {
    cairo_t* cr = preview.Cr();
    // Right-aligned text ends at the box's right edge because its measured width is taken off
    // box.right. A text 60 pixels wide in kDownloadSpeed, whose right edge is 457, starts at x
    // 397.
    const double x =
        align == Align::Left ? box.left : box.right - MeasureText(cr, text, style).width;
    // A fresh path keeps any path left on the context from being filled together with the text.
    cairo_new_path(cr);
    TextPath(cr, text, style, x, box.top);
    SetColor(cr, color);
    cairo_fill(cr);
}

} // namespace

void WritePreview(const std::filesystem::path& path) {
    Canvas preview(g::kWindow.Width(), g::kWindow.Height());
    Place(preview, "btn_main.png", g::kWindow);
    Place(preview, "bg_pbr.png", g::kPath);
    Place(preview, "btn_save_normal.png", g::kBrowse);
    Place(preview, "pbr_1.png", g::kProgress);
    // The filled width is 429 * 0.624 = 267.7 pixels of the 429-wide bar, cut to 267 by the cast.
    Place(preview, "pbr_2.png", g::kProgress, static_cast<int>(g::kProgress.Width() * kProgress));
    Place(preview, "btn_pause_normal.png", g::kBegin);
    Place(preview, "btn_close_normal.png", g::kClose);
    Place(preview, "btn_minimum_normal.png", g::kMin);

    // The path's text sits inside its margins (5 on three sides, room for Browse on the right).
    const Box pathText{g::kPath.left + 5, g::kPath.top + 5, g::kPath.right - g::kPathMarginRight,
                       g::kPath.bottom - 5};
    Text(preview, "/home/player/Games/Ashmoor", kPathFont, kText, pathText, Align::Left);
    Text(preview, "当前版本:", kVersionFont, kTextVersion, g::kVersionText, Align::Left);
    Text(preview, "1.0.3", kVersionFont, kTextVersion, g::kVersion, Align::Left);
    Text(preview, "下载进度:62.40%", kInfoFont, kText, g::kInfo, Align::Left);
    Text(preview, "1.25 GB / 2.01 GB", kInfoFont, kText, g::kDownloadSize, Align::Right);
    Text(preview, "3.42M/s", kInfoFont, kText, g::kDownloadSpeed, Align::Right);
    preview.WritePng(path);
}

} // namespace skinart
