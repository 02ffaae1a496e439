#include "FrameArt.h"

#include "Emblem.h"
#include "SkinGeometry.h"

#include <cmath>

namespace skinart {

namespace {

using namespace palette;
namespace g = geometry;

const TextStyle kTitleStyle{"DejaVu Serif", 30, PANGO_WEIGHT_BOLD, 4};
const char* const kTitle = "ASHMOOR";

void PanelShadow(cairo_t* cr) {
    const Box& p = g::kPanel;
    for (int spread = 4; spread >= 1; --spread) {
        RoundedRect(cr, p.left - spread, p.top - spread + 2, p.Width() + 2 * spread,
                    p.Height() + 2 * spread - 2, g::kPanelRadius + spread);
        SetColor(cr, kShadow, 0.07);
        cairo_fill(cr);
    }
}

void PanelBody(cairo_t* cr) {
    const Box& p = g::kPanel;
    RoundedRect(cr, p.left, p.top, p.Width(), p.Height(), g::kPanelRadius);
    SetVerticalGradient(cr, p.top, kPanelTop, p.bottom, kPanelBottom);
    cairo_fill(cr);

    cairo_save(cr);
    RoundedRect(cr, p.left, p.top, p.Width(), p.Height(), g::kPanelRadius);
    cairo_clip(cr);
    // Warm light falling from the emblem over the title area.
    cairo_pattern_t* glow = cairo_pattern_create_radial(g::kEmblemX, g::kEmblemY, 10,
                                                        g::kEmblemX + 40, g::kEmblemY, 300);
    cairo_pattern_add_color_stop_rgba(glow, 0, kAmber.r, kAmber.g, kAmber.b, 0.22);
    cairo_pattern_add_color_stop_rgba(glow, 1, kAmber.r, kAmber.g, kAmber.b, 0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);
    // Fine diagonal grain over the whole panel, barely visible.
    cairo_set_line_width(cr, 1);
    for (int x = p.left - p.Height(); x < p.right; x += 5) {
        cairo_move_to(cr, x + 0.5, p.bottom);
        cairo_line_to(cr, x + p.Height() + 0.5, p.top);
    }
    SetColor(cr, kHighlight, 0.018);
    cairo_stroke(cr);
    // The lower part, where the work happens, sits a shade deeper.
    cairo_rectangle(cr, p.left, g::kPath.top - 14, p.Width(), p.bottom - g::kPath.top + 14);
    cairo_pattern_t* deeper = cairo_pattern_create_linear(0, g::kPath.top - 14, 0, p.bottom);
    cairo_pattern_add_color_stop_rgba(deeper, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(deeper, 0.25, 0, 0, 0, 0.16);
    cairo_pattern_add_color_stop_rgba(deeper, 1, 0, 0, 0, 0.22);
    cairo_set_source(cr, deeper);
    cairo_fill(cr);
    cairo_pattern_destroy(deeper);
    cairo_restore(cr);

    // Edges: a dark outline and, inside it, a faint lit rim that is brightest along the top.
    cairo_set_line_width(cr, 1);
    RoundedRect(cr, p.left + 0.5, p.top + 0.5, p.Width() - 1, p.Height() - 1, g::kPanelRadius);
    SetColor(cr, kPanelEdge);
    cairo_stroke(cr);
    RoundedRect(cr, p.left + 1.5, p.top + 1.5, p.Width() - 3, p.Height() - 3, g::kPanelRadius - 1);
    cairo_pattern_t* rim = cairo_pattern_create_linear(0, p.top, 0, p.bottom);
    cairo_pattern_add_color_stop_rgba(rim, 0, kHighlight.r, kHighlight.g, kHighlight.b, 0.16);
    cairo_pattern_add_color_stop_rgba(rim, 0.3, kHighlight.r, kHighlight.g, kHighlight.b, 0.05);
    cairo_pattern_add_color_stop_rgba(rim, 1, kHighlight.r, kHighlight.g, kHighlight.b, 0.03);
    cairo_set_source(cr, rim);
    cairo_stroke(cr);
    cairo_pattern_destroy(rim);
}

void Title(cairo_t* cr) {
    const TextSize size = MeasureText(cr, kTitle, kTitleStyle);
    const double x = g::kTitleLeft;
    const double top = g::kTitleBaseline - size.baseline;
    // Engraved look: a dark shadow below, then the gold letters.
    cairo_new_path(cr);
    TextPath(cr, kTitle, kTitleStyle, x, top + 1.5);
    SetColor(cr, kShadow, 0.6);
    cairo_fill(cr);
    TextPath(cr, kTitle, kTitleStyle, x, top);
    SetVerticalGradient(cr, g::kTitleBaseline - kTitleStyle.pixelSize * 0.75, kGoldLight,
                        g::kTitleBaseline, kGold);
    cairo_fill(cr);

    // A hairline under the name that fades out to the right.
    const double y = g::kTitleBaseline + 8.5;
    cairo_pattern_t* rule = cairo_pattern_create_linear(x, 0, g::kPath.right - 20, 0);
    cairo_pattern_add_color_stop_rgba(rule, 0, kGold.r, kGold.g, kGold.b, 0.7);
    cairo_pattern_add_color_stop_rgba(rule, 1, kGold.r, kGold.g, kGold.b, 0);
    cairo_set_source(cr, rule);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, g::kPath.right - 20, y);
    cairo_stroke(cr);
    cairo_pattern_destroy(rule);
}

// A sunken well: dark inside, lit lower edge, dark upper inner edge.
void Well(cairo_t* cr, double width, double height, double radius) {
    RoundedRect(cr, 0, 0, width, height, radius);
    SetColor(cr, kHighlight, 0.07);
    cairo_fill(cr);
    RoundedRect(cr, 0, 0, width, height - 1, radius);
    SetVerticalGradient(cr, 0, kWellTop, height, kWellBottom);
    cairo_fill(cr);
    cairo_set_line_width(cr, 1);
    RoundedRect(cr, 0.5, 0.5, width - 1, height - 2, radius - 0.5);
    SetColor(cr, kWellEdge, 0.55);
    cairo_stroke(cr);
    // Inner shadow under the top edge.
    cairo_move_to(cr, radius, 1.5);
    cairo_line_to(cr, width - radius, 1.5);
    SetColor(cr, kShadow, 0.45);
    cairo_stroke(cr);
}

} // namespace

void DrawMainBackground(Canvas& canvas) {
    cairo_t* cr = canvas.Cr();
    PanelShadow(cr);
    PanelBody(cr);
    Title(cr);
    DrawEmblem(cr, g::kEmblemX, g::kEmblemY, g::kEmblemRadius);
}

void DrawPathField(Canvas& canvas) {
    cairo_t* cr = canvas.Cr();
    Well(cr, canvas.Width(), canvas.Height(), 4);
    // A divider between the text and the Browse button.
    const double x = canvas.Width() - g::kPathMarginRight + 0.5;
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x, 6);
    cairo_line_to(cr, x, canvas.Height() - 7);
    SetColor(cr, kShadow, 0.6);
    cairo_stroke(cr);
    cairo_move_to(cr, x + 1, 6);
    cairo_line_to(cr, x + 1, canvas.Height() - 7);
    SetColor(cr, kHighlight, 0.08);
    cairo_stroke(cr);
}

void DrawProgressTrack(Canvas& canvas) {
    Well(canvas.Cr(), canvas.Width(), canvas.Height(), 3);
}

void DrawProgressFill(Canvas& canvas) {
    cairo_t* cr = canvas.Cr();
    const double top = 2;
    const double bottom = canvas.Height() - 3;
    cairo_rectangle(cr, 0, top, canvas.Width(), bottom - top);
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, top, 0, bottom);
    cairo_pattern_add_color_stop_rgb(fill, 0, kAmberLight.r, kAmberLight.g, kAmberLight.b);
    cairo_pattern_add_color_stop_rgb(fill, 0.45, kAmber.r, kAmber.g, kAmber.b);
    cairo_pattern_add_color_stop_rgb(fill, 1, kAmberDeep.r, kAmberDeep.g, kAmberDeep.b);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
    // A bright line along the top and a dark one along the bottom give it a rounded body.
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 0, top + 0.5);
    cairo_line_to(cr, canvas.Width(), top + 0.5);
    SetColor(cr, Rgb{1, 0.93, 0.8}, 0.7);
    cairo_stroke(cr);
    cairo_move_to(cr, 0, bottom - 0.5);
    cairo_line_to(cr, canvas.Width(), bottom - 0.5);
    SetColor(cr, kCopperDark, 0.8);
    cairo_stroke(cr);
}

void DrawAppIcon(Canvas& canvas) {
    const double half = canvas.Width() / 2.0;
    // The halo needs a fifth of the radius around the ring.
    DrawEmblem(canvas.Cr(), half, half, half / 1.2);
}

} // namespace skinart
