// brimble-settings-art: draws the images of the settings example's skin with cairo into a folder
// (check boxes, radio buttons, scroll bar parts, the slider's thumb, arrows, the balloon and the
// logo), so that the example's look is code that can be read.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// A colour with each channel in 0..1, as cairo takes it.
struct Rgb {
    double r;
    double g;
    double b;
};

// Splits 0xRRGGBB into three channels scaled to 0..1; for example, 0x80 in a channel becomes 128 /
// 255 ≈ 0.502.
constexpr Rgb Hex(unsigned value) {
    return Rgb{((value >> 16) & 0xFF) / 255.0, ((value >> 8) & 0xFF) / 255.0,
               (value & 0xFF) / 255.0};
}

constexpr Rgb kField = Hex(0x1E1E26);
constexpr Rgb kEdge = Hex(0x5A5A6E);
constexpr Rgb kEdgeHover = Hex(0x8C8CA8);
constexpr Rgb kAccent = Hex(0x3C78DC);
constexpr Rgb kAccentLight = Hex(0x5A96F0);
constexpr Rgb kPressed = Hex(0x2A2A36);
constexpr Rgb kDisabled = Hex(0x3A3A40);
constexpr Rgb kText = Hex(0xE6E6EE);
constexpr Rgb kTrack = Hex(0x2C2C38);
constexpr Rgb kThumb = Hex(0x6E6E84);
constexpr Rgb kBalloon = Hex(0xF4E7B0);
constexpr Rgb kBalloonEdge = Hex(0xB89A3C);

// Alpha defaults to fully opaque.
void Color(cairo_t* cr, Rgb color, double alpha = 1.0) {
    cairo_set_source_rgba(cr, color.r, color.g, color.b, alpha);
}

// Traces a rounded rectangle clockwise from the top-right corner with four quarter arcs. The new
// sub-path stops cairo from joining the previous current point to the first arc. The radius must
// not exceed half the width or height, or the arcs overlap.
void Rounded(cairo_t* cr, double x, double y, double width, double height, double radius) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Draws one image and writes it; false when it could not be written.
bool Draw(const std::filesystem::path& folder, const char* name, int width, int height,
          const std::function<void(cairo_t*)>& paint) {
    // A new image surface starts fully transparent, so anything the painter leaves untouched stays
    // see-through in the PNG.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    paint(cr);
    // The context is destroyed before writing. The surface is freed whether or not the write
    // succeeded.
    cairo_destroy(cr);
    const bool written =
        cairo_surface_write_to_png(surface, (folder / name).c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written) {
        std::fprintf(stderr, "brimble-settings-art: cannot write %s\n", (folder / name).c_str());
    }
    return written;
}

void Box(cairo_t* cr, Rgb fill, Rgb edge, bool ticked) {
    // Offsets of 0.5 put the 1-pixel outline on pixel centres. The 13×13 box plus half the stroke
    // fills the 14×14 image.
    Rounded(cr, 0.5, 0.5, 13, 13, 3);
    Color(cr, fill);
    cairo_fill_preserve(cr);
    Color(cr, edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The tick is a two-segment stroke, 2 pixels wide, in the text colour.
    if (ticked) {
        cairo_move_to(cr, 3.5, 7);
        cairo_line_to(cr, 6, 10);
        cairo_line_to(cr, 10.5, 3.5);
        Color(cr, kText);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
    }
}

void Dot(cairo_t* cr, Rgb fill, Rgb edge, bool chosen) {
    // A radius of 6.5 around (7,7), plus half the 1-pixel stroke, reaches exactly the edge of the
    // 14-pixel image.
    cairo_arc(cr, 7, 7, 6.5, 0, 2 * M_PI);
    Color(cr, fill);
    cairo_fill_preserve(cr);
    Color(cr, edge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // The chosen mark is a filled dot of radius 3 over the ring.
    if (chosen) {
        cairo_arc(cr, 7, 7, 3, 0, 2 * M_PI);
        Color(cr, kText);
        cairo_fill(cr);
    }
}

// A triangle pointing up (0), right (1), down (2) or left (3) in the middle of the image.
void Triangle(cairo_t* cr, int width, int height, int direction, Rgb color) {
    // s is a quarter of the shorter side, and each row of points holds three x,y vertices;
    // direction must be 0 to 3 to pick a row. Example for 10×10 pointing up: s = 2.5, with
    // vertices (2.5,6.25), (7.5,6.25) and apex (5,3.75).
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double s = std::min(width, height) / 4.0;
    const double points[4][6] = {{cx - s, cy + s / 2, cx + s, cy + s / 2, cx, cy - s / 2},
                                 {cx - s / 2, cy - s, cx - s / 2, cy + s, cx + s / 2, cy},
                                 {cx - s, cy - s / 2, cx + s, cy - s / 2, cx, cy + s / 2},
                                 {cx + s / 2, cy - s, cx + s / 2, cy + s, cx - s / 2, cy}};
    const double* p = points[direction];
    cairo_move_to(cr, p[0], p[1]);
    cairo_line_to(cr, p[2], p[3]);
    cairo_line_to(cr, p[4], p[5]);
    cairo_close_path(cr);
    Color(cr, color);
    cairo_fill(cr);
}

// The outline is inset by half a pixel like the check box. A negative arrow draws a plain button;
// otherwise arrow is a Triangle direction.
void Button(cairo_t* cr, int width, int height, Rgb fill, int arrow) {
    Rounded(cr, 0.5, 0.5, width - 1, height - 1, 3);
    Color(cr, fill);
    cairo_fill_preserve(cr);
    Color(cr, kEdge);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    if (arrow >= 0) {
        Triangle(cr, width, height, arrow, kText);
    }
}

// Each entry names the PNG, gives its size in pixels and its painter, which draws in image
// coordinates from (0,0).
bool DrawAll(const std::filesystem::path& folder) {
    const struct {
        const char* name;
        int width;
        int height;
        std::function<void(cairo_t*)> paint;
    } kImages[] = {
        {"check_off.png", 14, 14, [](cairo_t* cr) { Box(cr, kField, kEdge, false); }},
        {"check_off_hover.png", 14, 14, [](cairo_t* cr) { Box(cr, kField, kEdgeHover, false); }},
        {"check_off_pushed.png", 14, 14, [](cairo_t* cr) { Box(cr, kPressed, kEdge, false); }},
        {"check_on.png", 14, 14, [](cairo_t* cr) { Box(cr, kAccent, kAccent, true); }},
        {"check_on_hover.png", 14, 14,
         [](cairo_t* cr) { Box(cr, kAccentLight, kAccentLight, true); }},
        {"check_disabled.png", 14, 14, [](cairo_t* cr) { Box(cr, kDisabled, kDisabled, false); }},
        {"radio_off.png", 14, 14, [](cairo_t* cr) { Dot(cr, kField, kEdge, false); }},
        {"radio_off_hover.png", 14, 14, [](cairo_t* cr) { Dot(cr, kField, kEdgeHover, false); }},
        {"radio_on.png", 14, 14, [](cairo_t* cr) { Dot(cr, kAccent, kAccent, true); }},
        {"radio_on_hover.png", 14, 14,
         [](cairo_t* cr) { Dot(cr, kAccentLight, kAccentLight, true); }},
        {"scroll_back.png", 10, 10,
         [](cairo_t* cr) {
             // The track background is a flat fill of the whole image.
             Color(cr, kTrack);
             cairo_paint(cr);
         }},
        {"scroll_up.png", 10, 10,
         [](cairo_t* cr) {
             Color(cr, kTrack);
             cairo_paint(cr);
             // The scroll arrows are the track fill with a thumb-coloured triangle, direction 0 up
             // and 2 down.
             Triangle(cr, 10, 10, 0, kThumb);
         }},
        {"scroll_down.png", 10, 10,
         [](cairo_t* cr) {
             Color(cr, kTrack);
             cairo_paint(cr);
             Triangle(cr, 10, 10, 2, kThumb);
         }},
        {"scroll_thumb.png", 10, 12,
         [](cairo_t* cr) {
             // The thumb is inset one pixel at each side and filled without an outline.
             Rounded(cr, 1, 0, 8, 12, 3);
             Color(cr, kThumb);
             cairo_fill(cr);
         }},
        {"scroll_thumb_hot.png", 10, 12,
         [](cairo_t* cr) {
             Rounded(cr, 1, 0, 8, 12, 3);
             Color(cr, kEdgeHover);
             cairo_fill(cr);
         }},
        {"slider_thumb.png", 12, 20,
         [](cairo_t* cr) {
             // No line width is set on this fresh context, so the outline uses cairo's default
             // width of 2.
             Rounded(cr, 0.5, 0.5, 11, 19, 3);
             Color(cr, kText);
             cairo_fill_preserve(cr);
             Color(cr, kEdge);
             cairo_stroke(cr);
         }},
        {"combo_button.png", 24, 24, [](cairo_t* cr) { Button(cr, 24, 24, kTrack, 2); }},
        {"combo_button_hover.png", 24, 24, [](cairo_t* cr) { Button(cr, 24, 24, kEdge, 2); }},
        {"button.png", 16, 16, [](cairo_t* cr) { Button(cr, 16, 16, kTrack, -1); }},
        {"button_hover.png", 16, 16, [](cairo_t* cr) { Button(cr, 16, 16, kEdge, -1); }},
        {"button_pushed.png", 16, 16, [](cairo_t* cr) { Button(cr, 16, 16, kPressed, -1); }},
        {"button_accent.png", 16, 16, [](cairo_t* cr) { Button(cr, 16, 16, kAccent, -1); }},
        {"pager_left.png", 18, 18, [](cairo_t* cr) { Button(cr, 18, 18, kTrack, 3); }},
        {"pager_right.png", 18, 18, [](cairo_t* cr) { Button(cr, 18, 18, kTrack, 1); }},
        {"pager_off.png", 18, 18, [](cairo_t* cr) { Button(cr, 18, 18, kDisabled, -1); }},
        {"menu_arrow.png", 8, 10, [](cairo_t* cr) { Triangle(cr, 8, 10, 1, kText); }},
        {"menu_check.png", 12, 12,
         [](cairo_t* cr) {
             // The same two-segment tick as the check box, scaled to a 12-pixel image.
             cairo_move_to(cr, 2, 6);
             cairo_line_to(cr, 5, 9);
             cairo_line_to(cr, 10, 2.5);
             Color(cr, kText);
             cairo_set_line_width(cr, 2);
             cairo_stroke(cr);
         }},
        // The balloon: a body with its pointer up near the left; stretched by its middle.
        {"balloon.png", 40, 40,
         [](cairo_t* cr) {
             // Body and pointer are one path, so one fill and one stroke cover both; the pointer's
             // base at y 9 lies just inside the body's top.
             Rounded(cr, 0.5, 8.5, 39, 31, 6);
             cairo_move_to(cr, 6, 9);
             cairo_line_to(cr, 10, 0.5);
             cairo_line_to(cr, 16, 9);
             Color(cr, kBalloon);
             cairo_fill_preserve(cr);
             Color(cr, kBalloonEdge);
             cairo_set_line_width(cr, 1);
             cairo_stroke(cr);
         }},
        {"logo.png", 40, 40,
         [](cairo_t* cr) {
             // A filled accent disc, then a downward arrow and a base line stroked 3 pixels wide
             // over it.
             cairo_arc(cr, 20, 20, 18, 0, 2 * M_PI);
             Color(cr, kAccent);
             cairo_fill(cr);
             cairo_move_to(cr, 20, 9);
             cairo_line_to(cr, 20, 25);
             cairo_move_to(cr, 13, 19);
             cairo_line_to(cr, 20, 27);
             cairo_line_to(cr, 27, 19);
             cairo_move_to(cr, 12, 31);
             cairo_line_to(cr, 28, 31);
             Color(cr, kText);
             cairo_set_line_width(cr, 3);
             cairo_stroke(cr);
         }},
    };
    bool all = true;
    for (const auto& image : kImages) {
        // Draw is evaluated before &&, so every image is attempted even after a failure, while all
        // remembers that one failed.
        all = Draw(folder, image.name, image.width, image.height, image.paint) && all;
    }
    return all;
}

} // namespace

int main(int argc, char** argv) {
    // Only "--output FOLDER" is accepted; a usage error exits with 2, and a folder or write
    // failure exits with 1.
    if (argc != 3 || std::string(argv[1]) != "--output") {
        std::fputs("usage: brimble-settings-art --output FOLDER\n", stderr);
        return 2;
    }
    std::error_code error;
    // The error_code form reports the error instead of throwing; an existing folder is not an
    // error.
    std::filesystem::create_directories(argv[2], error);
    if (error) {
        std::fprintf(stderr, "brimble-settings-art: cannot make %s\n", argv[2]);
        return 1;
    }
    return DrawAll(argv[2]) ? 0 : 1;
}
