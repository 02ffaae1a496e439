#include "Emblem.h"

#include "Canvas.h"
#include "Palette.h"

#include <cmath>

namespace skinart {

namespace {

using namespace palette;

struct Point {
    double x;
    double y;
};

// Corner i of a hexagon with a corner at the top.
Point HexCorner(double cx, double cy, double radius, int i) {
    const double angle = -M_PI / 2 + i * M_PI / 3;
    return Point{cx + radius * std::cos(angle), cy + radius * std::sin(angle)};
}

void Ring(cairo_t* cr, double cx, double cy, double radius) {
    // A soft amber halo behind the ring.
    cairo_pattern_t* halo = cairo_pattern_create_radial(cx, cy, radius * 0.6, cx, cy, radius * 1.2);
    cairo_pattern_add_color_stop_rgba(halo, 0, kAmber.r, kAmber.g, kAmber.b, 0.35);
    cairo_pattern_add_color_stop_rgba(halo, 1, kAmber.r, kAmber.g, kAmber.b, 0);
    cairo_set_source(cr, halo);
    cairo_arc(cr, cx, cy, radius * 1.2, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(halo);

    // The disc inside the ring, darkest at its rim.
    cairo_pattern_t* disc =
        cairo_pattern_create_radial(cx, cy - radius * 0.3, radius * 0.1, cx, cy, radius);
    const Rgb centre = FromBytes(70, 46, 30);
    const Rgb rim = FromBytes(22, 15, 11);
    cairo_pattern_add_color_stop_rgb(disc, 0, centre.r, centre.g, centre.b);
    cairo_pattern_add_color_stop_rgb(disc, 1, rim.r, rim.g, rim.b);
    cairo_set_source(cr, disc);
    cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(disc);

    // Copper ring, lit from above, with a fine dark edge on both sides.
    const double width = radius * 0.10;
    cairo_set_line_width(cr, width + 2);
    SetColor(cr, kPanelEdge, 0.9);
    cairo_arc(cr, cx, cy, radius - width / 2, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_line_width(cr, width);
    SetVerticalGradient(cr, cy - radius, kGoldLight, cy + radius, kCopperDark);
    cairo_arc(cr, cx, cy, radius - width / 2, 0, 2 * M_PI);
    cairo_stroke(cr);
    // An inner hairline.
    cairo_set_line_width(cr, std::max(1.0, radius * 0.02));
    SetColor(cr, kGold, 0.45);
    cairo_arc(cr, cx, cy, radius * 0.80, 0, 2 * M_PI);
    cairo_stroke(cr);
}

// A hexagonal stone seen from above: a flat table in the middle and six facets around it, each
// shaded by how much it faces the light from the upper left.
void Stone(cairo_t* cr, double cx, double cy, double radius) {
    const double table = radius * 0.52;
    const Point light{-0.55, -0.83};
    for (int i = 0; i < 6; ++i) {
        const Point a = HexCorner(cx, cy, radius, i);
        const Point b = HexCorner(cx, cy, radius, i + 1);
        const Point c = HexCorner(cx, cy - radius * 0.04, table, i + 1);
        const Point d = HexCorner(cx, cy - radius * 0.04, table, i);
        const double midAngle = -M_PI / 2 + (i + 0.5) * M_PI / 3;
        const double facing = std::cos(midAngle) * light.x + std::sin(midAngle) * light.y;
        const double lit = 0.5 + 0.5 * facing; // 0 away from the light, 1 towards it
        const Rgb colour = lit > 0.5 ? Mix(kAmber, kAmberLight, (lit - 0.5) * 1.6)
                                     : Mix(kCopperDark, kAmber, lit * 2);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        cairo_line_to(cr, c.x, c.y);
        cairo_line_to(cr, d.x, d.y);
        cairo_close_path(cr);
        SetColor(cr, colour);
        cairo_fill(cr);
    }
    // The table, a little brighter at the top.
    for (int i = 0; i < 6; ++i) {
        const Point p = HexCorner(cx, cy - radius * 0.04, table, i);
        if (i == 0) {
            cairo_move_to(cr, p.x, p.y);
        } else {
            cairo_line_to(cr, p.x, p.y);
        }
    }
    cairo_close_path(cr);
    SetVerticalGradient(cr, cy - table, Mix(kAmber, kAmberLight, 0.75), cy + table, kAmber);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(0.8, radius * 0.025));
    SetColor(cr, kAmberLight, 0.8);
    cairo_stroke(cr);

    // Outline of the whole stone.
    for (int i = 0; i < 6; ++i) {
        const Point p = HexCorner(cx, cy, radius, i);
        if (i == 0) {
            cairo_move_to(cr, p.x, p.y);
        } else {
            cairo_line_to(cr, p.x, p.y);
        }
    }
    cairo_close_path(cr);
    cairo_set_line_width(cr, std::max(1.0, radius * 0.04));
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColor(cr, FromBytes(60, 28, 8), 0.9);
    cairo_stroke(cr);

    // A glint on the upper-left facet edge.
    const Point glint = HexCorner(cx, cy, radius * 0.78, 5);
    cairo_pattern_t* spark =
        cairo_pattern_create_radial(glint.x, glint.y, 0, glint.x, glint.y, radius * 0.28);
    cairo_pattern_add_color_stop_rgba(spark, 0, 1, 1, 0.95, 0.85);
    cairo_pattern_add_color_stop_rgba(spark, 1, 1, 1, 0.95, 0);
    cairo_set_source(cr, spark);
    cairo_arc(cr, glint.x, glint.y, radius * 0.28, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_pattern_destroy(spark);
}

} // namespace

void DrawEmblem(cairo_t* cr, double cx, double cy, double radius) {
    cairo_save(cr);
    Ring(cr, cx, cy, radius);
    Stone(cr, cx, cy + radius * 0.02, radius * 0.58);
    cairo_restore(cr);
}

} // namespace skinart
