#pragma once

#include "Palette.h"

#include <cairo.h>
#include <pango/pango.h>

#include <filesystem>
#include <string>

namespace skinart {

// A transparent ARGB image with a cairo context on it.
class Canvas {
public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* Cr() const { return m_cr; }
    cairo_surface_t* Surface() const { return m_surface; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Writes the image as PNG (cairo writes no time stamps, so equal pictures give equal
    // files). Throws std::runtime_error.
    void WritePng(const std::filesystem::path& path) const;

private:
    int m_width;
    int m_height;
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

// A path of a rectangle with rounded corners.
void RoundedRect(cairo_t* cr, double x, double y, double width, double height, double radius);

void SetColor(cairo_t* cr, Rgb color, double alpha = 1.0);

// Sets a vertical linear gradient from `top` at y0 to `bottom` at y1 as the source.
void SetVerticalGradient(cairo_t* cr, double y0, Rgb top, double y1, Rgb bottom,
                         double alpha = 1.0);

// Text drawn with pango. Sizes are pixel heights of the em square.
struct TextStyle {
    const char* family;
    double pixelSize;
    PangoWeight weight;
    double letterSpacing = 0; // pixels between letters
};

struct TextSize {
    double width;
    double height;
    double baseline; // from the top of the line
};

TextSize MeasureText(cairo_t* cr, const std::string& utf8, const TextStyle& style);

// Adds the text's outline to the current path with the line's top-left at (x, y). Throws
// std::runtime_error when a character has no glyph in any installed font, so a missing font
// never ships as boxes.
void TextPath(cairo_t* cr, const std::string& utf8, const TextStyle& style, double x, double y);

} // namespace skinart
