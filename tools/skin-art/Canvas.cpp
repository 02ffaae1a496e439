/*
 * Wraps a cairo ARGB image surface and its context in a Canvas that frees both and writes them as
 * PNG. It also provides path and colour-source helpers and pango text measuring and outlining. The
 * text functions build a new layout on each call with the same fixed font options, so MeasureText
 * and TextPath agree for the same string and style. Failures are raised as std::runtime_error.
 */
#include "Canvas.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace skinart {

namespace {

// Drops the layout's GObject reference when a Layout goes out of scope, including when TextPath
// throws.
struct LayoutDeleter {
    void operator()(PangoLayout* layout) const { g_object_unref(layout); }
};
using Layout = std::unique_ptr<PangoLayout, LayoutDeleter>;

// Fixed rendering options, so that the art does not follow the desktop's font settings.
Layout MakeLayout(cairo_t* cr, const std::string& utf8, const TextStyle& style) {
    Layout layout(pango_cairo_create_layout(cr));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    PangoContext* context = pango_layout_get_context(layout.get());
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    // Tells the layout that its context changed, so it uses the new font options before the text
    // is laid out.
    pango_layout_context_changed(layout.get());

    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.family);
    pango_font_description_set_weight(font, style.weight);
    // Pango units: 12 pixels times PANGO_SCALE (1024) is 12288.
    pango_font_description_set_absolute_size(font, style.pixelSize * PANGO_SCALE);
    pango_layout_set_font_description(layout.get(), font);
    pango_font_description_free(font);

    // A spacing of 0 adds no attribute list. A spacing of 0.3 pixels becomes lround(307.2), which
    // is 307 units.
    if (style.letterSpacing != 0) {
        PangoAttrList* attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_letter_spacing_new(static_cast<int>(
                                               std::lround(style.letterSpacing * PANGO_SCALE))));
        pango_layout_set_attributes(layout.get(), attributes);
        pango_attr_list_unref(attributes);
    }
    // The byte length is passed explicitly rather than relying on a terminator.
    pango_layout_set_text(layout.get(), utf8.c_str(), static_cast<int>(utf8.size()));
    return layout;
}

} // namespace

// If the surface cannot be created, cairo_create returns a context in an error state, so checking
// m_cr covers both failures. The destructor does not run when a constructor throws, so both
// objects are freed here.
Canvas::Canvas(int width, int height)
    : m_width(width), m_height(height),
      m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      m_cr(cairo_create(m_surface)) {
    if (cairo_status(m_cr) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
        throw std::runtime_error("cannot make a " + std::to_string(width) + " x " +
                                 std::to_string(height) + " image");
    }
}

Canvas::~Canvas() {
    cairo_destroy(m_cr);
    cairo_surface_destroy(m_surface);
}

void Canvas::WritePng(const std::filesystem::path& path) const {
    // Flushes pending drawing into the image data before cairo reads it for the PNG.
    cairo_surface_flush(m_surface);
    const cairo_status_t status = cairo_surface_write_to_png(m_surface, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot write " + path.string() + ": " +
                                 cairo_status_to_string(status));
    }
}

// The radius is limited to half the shorter side: a 9 by 2 bar with radius 1 gets fully round
// ends. cairo_new_sub_path keeps a line from the previous current point from joining the shape.
// The four arcs run clockwise from the top-right corner.
void RoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) {
    const double r = std::min(radius, std::min(width, height) / 2);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + width - r, y + height - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + height - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void SetColor(cairo_t* cr, Rgb color, double alpha) {
    cairo_set_source_rgba(cr, color.r, color.g, color.b, alpha);
}

void SetVerticalGradient(cairo_t* cr, double y0, Rgb top, double y1, Rgb bottom, double alpha) {
    // The context keeps its own reference to the gradient, so destroying it after cairo_set_source
    // leaves the source in place.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(gradient, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(gradient, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr, gradient);
    cairo_pattern_destroy(gradient);
}

TextSize MeasureText(cairo_t* cr, const std::string& utf8, const TextStyle& style) {
    const Layout layout = MakeLayout(cr, utf8, style);
    PangoRectangle logical;
    // Uses the logical extents, which include line spacing, rather than the ink extents. The
    // width, height and baseline are converted from Pango units to pixels.
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    return TextSize{static_cast<double>(logical.width) / PANGO_SCALE,
                    static_cast<double>(logical.height) / PANGO_SCALE,
                    static_cast<double>(pango_layout_get_baseline(layout.get())) / PANGO_SCALE};
}

void TextPath(cairo_t* cr, const std::string& utf8, const TextStyle& style, double x, double y) {
    const Layout layout = MakeLayout(cr, utf8, style);
    // Checks for missing glyphs before adding anything to the path, so a failed call leaves the
    // current path as it was.
    if (pango_layout_get_unknown_glyphs_count(layout.get()) > 0) {
        throw std::runtime_error(std::string("no font draws \"") + utf8 + "\" in " + style.family);
    }
    // The layout's top-left corner is placed at the current point.
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout.get());
}

} // namespace skinart
