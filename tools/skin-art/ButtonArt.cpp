/*
 * Draws the skin's button images onto Canvases: the large push buttons with an icon and a label,
 * and the small glyph buttons for browsing, closing and minimising. Each public draw function
 * first turns its button and Look into a set of colours and offsets, through ShadeOf or
 * GlyphShadeOf, and then paints its layers in order on the canvas's cairo context. Each layer's
 * path is filled or stroked right after it is built. Shapes are placed from the canvas width and
 * height.
 */
#include "ButtonArt.h"

#include <cmath>

namespace skinart {

namespace {

using namespace palette;

// Used both to measure and to draw the label, so the centring in DrawPushButton matches the drawn
// text.
const TextStyle kLabelStyle{"DejaVu Sans", 12, PANGO_WEIGHT_BOLD, 0.3};

// Colours of one look of a push button.
struct Shade {
    Rgb top;
    Rgb bottom;
    Rgb border;
    Rgb label;
    double sheen;  // strength of the lit upper half
    double glow;   // strength of the halo around the button
    double offset; // how far the content moves down
};

// Hover lightens every colour and turns on the glow. Pushed darkens the colours, drops the sheen
// and moves the content down 1 pixel. Disabled takes every colour from one dark, desaturated grey.
// Normal, and any value not listed, falls through to the last return.
Shade ShadeOf(Rgb base, Rgb label, Look look) {
    switch (look) {
    case Look::Hover:
        return Shade{Lighten(base, 0.26),
                     Lighten(base, 0.04),
                     Lighten(base, 0.42),
                     Lighten(label, 0.7),
                     0.2,
                     0.55,
                     0};
    case Look::Pushed:
        return Shade{Darken(base, 0.45),
                     Darken(base, 0.22),
                     Darken(base, 0.6),
                     Darken(label, 0.08),
                     0.0,
                     0.0,
                     1};
    case Look::Disabled: {
        const Rgb grey = Desaturate(Darken(base, 0.45), 0.85);
        return Shade{Lighten(grey, 0.06),
                     grey,
                     Darken(grey, 0.35),
                     Desaturate(Mix(label, grey, 0.55), 0.8),
                     0.04,
                     0.0,
                     0};
    }
    case Look::Normal:
        break;
    }
    return Shade{Lighten(base, 0.12), Darken(base, 0.18), Darken(base, 0.5), label, 0.12, 0.0, 0};
}

// Icon functions only add subpaths. The caller fills them together with the label. At size 11 the
// stem runs from y to y+4.95 and overlaps the head, which spans y+4.18 to y+8.8. The tray is the
// bottom 2 pixels.
void DownloadIcon(cairo_t* cr, double x, double y, double size) {
    // A download arrow over a tray line.
    const double mid = x + size / 2;
    cairo_rectangle(cr, mid - 1.5, y, 3, size * 0.45);
    cairo_move_to(cr, x + size * 0.12, y + size * 0.38);
    cairo_line_to(cr, x + size * 0.88, y + size * 0.38);
    cairo_line_to(cr, mid, y + size * 0.8);
    cairo_close_path(cr);
    cairo_rectangle(cr, x, y + size - 2, size, 2);
}

// At size 11 each bar is 3.3 wide, at x+1.32 and x+6.38, which leaves a gap of about 1.76 pixels.
void PauseIcon(cairo_t* cr, double x, double y, double size) {
    const double bar = size * 0.3;
    cairo_rectangle(cr, x + size * 0.12, y, bar, size);
    cairo_rectangle(cr, x + size * 0.88 - bar, y, bar, size);
}

// h is a quarter of the size, so the top diamond ends at y+2h. Both side faces start 1.2 lower and
// stop 0.6 short of the centre, which leaves the gaps between the faces.
void InstallIcon(cairo_t* cr, double x, double y, double size) {
    // A box seen from a corner: the top face and two side faces, with gaps between the faces.
    const double cx = x + size / 2;
    const double h = size / 4;
    cairo_move_to(cr, cx, y);
    cairo_line_to(cr, x + size, y + h);
    cairo_line_to(cr, cx, y + 2 * h);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
    cairo_move_to(cr, x, y + h + 1.2);
    cairo_line_to(cr, cx - 0.6, y + 2 * h + 1.2);
    cairo_line_to(cr, cx - 0.6, y + size);
    cairo_line_to(cr, x, y + size - h);
    cairo_close_path(cr);
    cairo_move_to(cr, x + size, y + h + 1.2);
    cairo_line_to(cr, cx + 0.6, y + 2 * h + 1.2);
    cairo_line_to(cr, cx + 0.6, y + size);
    cairo_line_to(cr, x + size, y + size - h);
    cairo_close_path(cr);
}

struct PushButtonStyle {
    Rgb base;
    Rgb label;
    const char* text;
    void (*icon)(cairo_t*, double, double, double);
};

// Start, and any value not listed, gets the last return.
PushButtonStyle StyleOf(PushButton button) {
    switch (button) {
    case PushButton::Pause:
        return PushButtonStyle{FromBytes(120, 94, 76), FromBytes(246, 232, 214), "Pause",
                               PauseIcon};
    case PushButton::Install:
        return PushButtonStyle{FromBytes(118, 146, 58), FromBytes(250, 246, 224), "Install",
                               InstallIcon};
    case PushButton::Start:
        break;
    }
    return PushButtonStyle{kAmberDeep, FromBytes(255, 244, 226), "Start", DownloadIcon};
}

} // namespace

void DrawPushButton(Canvas& canvas, PushButton button, Look look) {
    cairo_t* cr = canvas.Cr();
    const PushButtonStyle style = StyleOf(button);
    const Shade shade = ShadeOf(style.base, style.label, look);
    const double w = canvas.Width();
    const double h = canvas.Height();
    const double radius = 5;

    // This runs only for Hover, the one look whose glow is above zero. With glow 0.55 the two
    // rings get alpha of about 0.19 at spread 1 and 0.33 at spread 0. The body painted next at
    // inset 1 covers all but the outer pixel.
    if (shade.glow > 0) {
        for (int spread = 1; spread >= 0; --spread) {
            RoundedRect(cr, spread, spread, w - 2 * spread, h - 2 * spread, radius + 1);
            SetColor(cr, Lighten(style.base, 0.4), shade.glow * (spread == 1 ? 0.35 : 0.6));
            cairo_fill(cr);
        }
    }
    // Body and border.
    RoundedRect(cr, 1, 1, w - 2, h - 2, radius);
    SetVerticalGradient(cr, 1, shade.top, h - 1, shade.bottom);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    // The offset of 1.5 puts the 1-pixel line on whole pixels. The radius is 0.5 smaller so the
    // line follows the fill's curve.
    RoundedRect(cr, 1.5, 1.5, w - 3, h - 3, radius - 0.5);
    SetColor(cr, shade.border);
    cairo_stroke(cr);
    if (shade.sheen > 0) {
        // Light falling on the upper half.
        RoundedRect(cr, 2, 2, w - 4, (h - 4) / 2, radius - 1);
        // White, fading from the full sheen at y=2 to a fifth of it at mid-height.
        cairo_pattern_t* sheen = cairo_pattern_create_linear(0, 2, 0, h / 2);
        cairo_pattern_add_color_stop_rgba(sheen, 0, 1, 1, 1, shade.sheen);
        cairo_pattern_add_color_stop_rgba(sheen, 1, 1, 1, 1, shade.sheen * 0.2);
        cairo_set_source(cr, sheen);
        cairo_fill(cr);
        // Destroying the pattern here is allowed because cairo_set_source keeps its own reference
        // while the pattern is the source.
        cairo_pattern_destroy(sheen);
    } else if (look == Look::Pushed) {
        // Pressed in: shadow under the top edge.
        cairo_move_to(cr, radius + 1, 2.5);
        cairo_line_to(cr, w - radius - 1, 2.5);
        SetColor(cr, kShadow, 0.45);
        cairo_stroke(cr);
    }

    // Icon and label, centred together.
    const double iconSize = 11;
    const double gap = 6;
    const TextSize text = MeasureText(cr, style.text, kLabelStyle);
    const double contentWidth = iconSize + gap + text.width;
    // Worked case: w=110 and a 40-pixel label give a content width of 57, and round(26.5) gives
    // x=27. Rounding keeps the icon edges on whole pixels.
    const double x = std::round((w - contentWidth) / 2);
    const double iconTop = std::round((h - iconSize) / 2) + shade.offset;
    const double textTop = std::round((h - text.height) / 2) + shade.offset;
    // The disabled pass still runs, but with alpha 0 it leaves no mark.
    const double shadowAlpha = look == Look::Disabled ? 0.0 : 0.35;
    // The shadow pass (dy=1) must come first so the label pass covers it. Each pass starts from an
    // empty path, so the icon and the text are filled as one shape in one colour.
    for (const double dy : {1.0, 0.0}) {
        cairo_new_path(cr);
        style.icon(cr, x, iconTop + dy, iconSize);
        TextPath(cr, style.text, kLabelStyle, x + iconSize + gap, textTop + dy);
        if (dy > 0) {
            SetColor(cr, kShadow, shadowAlpha);
        } else {
            SetColor(cr, shade.label);
        }
        cairo_fill(cr);
    }
}

namespace {

// The small buttons: a glyph on a plate that only shows while the mouse is on the button.
struct GlyphShade {
    Rgb plate;
    double plateAlpha;
    Rgb glyph;
    double glyphAlpha;
    double offset;
};

// The plate shows only in Hover and Pushed. Normal and Disabled set plateAlpha to 0, so Plate
// draws nothing. Pushed also moves the glyph down 1 pixel.
GlyphShade GlyphShadeOf(Look look, Rgb accent) {
    switch (look) {
    case Look::Hover:
        return GlyphShade{accent, 0.85, Rgb{1, 0.97, 0.92}, 1.0, 0};
    case Look::Pushed:
        return GlyphShade{Darken(accent, 0.45), 0.95, kText, 0.9, 1};
    case Look::Disabled:
        return GlyphShade{kPanelTop, 0.0, Desaturate(kTextMuted, 0.6), 0.55, 0};
    case Look::Normal:
        break;
    }
    return GlyphShade{kPanelTop, 0.0, kText, 0.8, 0};
}

// Covers the whole canvas. It returns early when the alpha is 0 or less, so no transparent fill is
// drawn.
void Plate(cairo_t* cr, const Canvas& canvas, const GlyphShade& shade, double radius) {
    if (shade.plateAlpha <= 0) {
        return;
    }
    RoundedRect(cr, 0, 0, canvas.Width(), canvas.Height(), radius);
    SetColor(cr, shade.plate, shade.plateAlpha);
    cairo_fill(cr);
}

} // namespace

void DrawBrowseButton(Canvas& canvas, Look look) {
    cairo_t* cr = canvas.Cr();
    const GlyphShade shade = GlyphShadeOf(look, kAmberDeep);
    Plate(cr, canvas, shade, 3);
    // A folder: tab, back and a front flap, 12 by 10 pixels in the middle of the button.
    const double w = 12;
    const double h = 10;
    // This is not rounded, so an odd canvas size puts the folder on half pixels. A 20 by 18 canvas
    // gives x=4 and y=4.
    const double x = (canvas.Width() - w) / 2.0;
    const double y = (canvas.Height() - h) / 2.0 + shade.offset;
    cairo_move_to(cr, x, y + 1);
    cairo_line_to(cr, x + w * 0.4, y + 1);
    cairo_line_to(cr, x + w * 0.5, y + 2.5);
    cairo_line_to(cr, x + w, y + 2.5);
    cairo_line_to(cr, x + w, y + h);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
    SetColor(cr, Darken(shade.glyph, 0.25), shade.glyphAlpha);
    cairo_fill(cr);
    cairo_move_to(cr, x + 1.5, y + 4.5);
    // The flap reaches 1 pixel past the back at its top edge and slants back at the bottom, so it
    // looks tilted forward.
    cairo_line_to(cr, x + w + 1, y + 4.5);
    cairo_line_to(cr, x + w - 0.5, y + h);
    cairo_line_to(cr, x, y + h);
    cairo_close_path(cr);
    SetColor(cr, shade.glyph, shade.glyphAlpha);
    cairo_fill(cr);
}

void DrawCloseButton(Canvas& canvas, Look look) {
    cairo_t* cr = canvas.Cr();
    const GlyphShade shade = GlyphShadeOf(look, kDanger);
    // RoundedRect limits the radius to half the shorter side, so this makes a circle on a square
    // canvas and a pill shape otherwise.
    Plate(cr, canvas, shade, canvas.Width() / 2.0);
    // A cross of 7 by 7 pixels in the middle of the button.
    const double inset = (canvas.Width() - 7) / 2.0;
    const double d = shade.offset;
    cairo_set_line_width(cr, 1.8);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, inset, inset + d);
    cairo_line_to(cr, canvas.Width() - inset, canvas.Height() - inset + d);
    cairo_move_to(cr, canvas.Width() - inset, inset + d);
    cairo_line_to(cr, inset, canvas.Height() - inset + d);
    SetColor(cr, shade.glyph, shade.glyphAlpha);
    cairo_stroke(cr);
}

void DrawMinimiseButton(Canvas& canvas, Look look) {
    cairo_t* cr = canvas.Cr();
    const GlyphShade shade = GlyphShadeOf(look, kAmberDeep);
    Plate(cr, canvas, shade, 2);
    // A bar of 9 by 2 pixels in the middle of the button.
    const double y = std::floor(canvas.Height() / 2.0) - 1 + shade.offset;
    RoundedRect(cr, (canvas.Width() - 9) / 2.0, y, 9, 2, 1);
    SetColor(cr, shade.glyph, shade.glyphAlpha);
    cairo_fill(cr);
}

} // namespace skinart
