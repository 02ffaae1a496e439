/*
 * Writes skin colours straight into the bytes of ARGB32 window surfaces, without cairo's blending.
 * SkinPixel turns a colour into the stored word under the key-colour rule. GradientFill writes
 * such words for each pixel of a clipped rectangle under an integer translation. FixUpAlpha passes
 * over a finished surface and makes its alpha-0 pixels opaque or, for the key, transparent.
 */
#include "ui/resources/PixelFill.h"

#include <algorithm>
#include <cmath>

namespace BrimbleUI {

namespace {

// kKeyColor as a stored word: alpha 0 and every colour byte 1.
constexpr std::uint32_t kKeyPixel = 0x00010101u;

// One channel at `step` of `steps` between two 8-bit values, interpolated on 16-bit channels
// (the 8-bit value shifted left by 8) like the system's gradient fill.
std::uint8_t Interpolate(std::uint8_t from, std::uint8_t to, long step, long steps) {
    const long from16 = static_cast<long>(from) << 8;
    const long to16 = static_cast<long>(to) << 8;
    // Example: 0 to 255 at step 1 of 4 gives 0 + 65280 * 1 / 4 = 16320, which shifts down to 63.
    // With no steps the start value is returned.
    const long value = steps <= 0 ? from16 : from16 + (to16 - from16) * step / steps;
    return static_cast<std::uint8_t>(value >> 8);
}

Color Between(Color from, Color to, long step, long steps) {
    return Color{Interpolate(from.red, to.red, step, steps),
                 Interpolate(from.green, to.green, step, steps),
                 Interpolate(from.blue, to.blue, step, steps),
                 Interpolate(from.alpha, to.alpha, step, steps)};
}

// Only a transform without scale or rotation and with a whole-pixel offset lets user coordinates
// become device pixels by adding x0 and y0.
bool IsIntegerTranslation(const cairo_matrix_t& m) {
    return m.xx == 1.0 && m.yy == 1.0 && m.xy == 0.0 && m.yx == 0.0 && m.x0 == std::floor(m.x0) &&
           m.y0 == std::floor(m.y0);
}

struct Box {
    long left;
    long top;
    long right;
    long bottom;
};

Box Intersect(const Box& a, const Box& b) {
    return Box{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

} // namespace

std::uint32_t SkinPixel(Color color) {
    if (color.alpha == 0) {
        const std::uint32_t rgb = static_cast<std::uint32_t>(color.red) << 16 |
                                  static_cast<std::uint32_t>(color.green) << 8 | color.blue;
        // Alpha 0 means opaque, so red 255 gives 0xFFFF0000; the key colour stays 0x00010101 for
        // FixUpAlpha to clear.
        return rgb == kKeyPixel ? kKeyPixel : 0xFF000000u | rgb;
    }
    const auto premultiply = [&](std::uint8_t value) {
        // Example: red 255 at alpha 128 gives 128, so the word is 0x80800000.
        return static_cast<std::uint32_t>((value * color.alpha + 127) / 255);
    };
    return static_cast<std::uint32_t>(color.alpha) << 24 | premultiply(color.red) << 16 |
           premultiply(color.green) << 8 | premultiply(color.blue);
}

bool GradientFill(cairo_t* dc, const RECT& rect, Color begin, Color end, bool horizontal) {
    cairo_surface_t* target = cairo_get_target(dc);
    cairo_matrix_t matrix;
    cairo_get_matrix(dc, &matrix);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 ||
        !IsIntegerTranslation(matrix)) {
        return false;
    }
    // The clip must be available as rectangles; when cairo cannot list it that way, the status
    // shows it and the fill is refused.
    cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(dc);
    if (clips->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(clips);
        return false;
    }
    // The flush makes pending cairo drawing land before the direct writes, so they are not
    // overwritten later.
    cairo_surface_flush(target);
    unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const auto dx = static_cast<long>(matrix.x0);
    const auto dy = static_cast<long>(matrix.y0);
    const Box fill{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    const Box surface{0, 0, cairo_image_surface_get_width(target),
                      cairo_image_surface_get_height(target)};
    // Steps span the whole rectangle in device pixels and are counted from its edge, so a clipped
    // part gets the colours it would have in an unclipped fill. For a width of 4 from 0 to 255,
    // the columns get 0, 63, 127 and 191; the end colour itself is never written.
    const long steps = horizontal ? fill.right - fill.left : fill.bottom - fill.top;
    for (int i = 0; i < clips->num_rectangles; ++i) {
        const cairo_rectangle_t& clip = clips->rectangles[i];
        // Clip rectangles are in user space, so they are widened to whole pixels and shifted like
        // the fill, then cut to the fill and to the surface bounds.
        const Box area = Intersect(Intersect(fill, surface),
                                   Box{static_cast<long>(std::floor(clip.x)) + dx,
                                       static_cast<long>(std::floor(clip.y)) + dy,
                                       static_cast<long>(std::ceil(clip.x + clip.width)) + dx,
                                       static_cast<long>(std::ceil(clip.y + clip.height)) + dy});
        for (long y = area.top; y < area.bottom; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            for (long x = area.left; x < area.right; ++x) {
                const long step = horizontal ? x - fill.left : y - fill.top;
                row[x] = SkinPixel(Between(begin, end, step, steps));
            }
        }
        // Only the written area is marked as changed, and empty intersections are skipped.
        if (area.right > area.left && area.bottom > area.top) {
            cairo_surface_mark_dirty_rectangle(
                target, static_cast<int>(area.left), static_cast<int>(area.top),
                static_cast<int>(area.right - area.left), static_cast<int>(area.bottom - area.top));
        }
    }
    cairo_rectangle_list_destroy(clips);
    return true;
}

void FixUpAlpha(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Pixels with any alpha are kept. Only alpha-0 pixels are rewritten, so for example
            // 0x00FF0000 becomes the opaque 0xFFFF0000.
            if ((row[x] & 0xFF000000u) != 0) {
                continue;
            }
            // The key's colour bytes would still add to what lies below: transparent is zero.
            row[x] = row[x] == kKeyPixel ? 0u : row[x] | 0xFF000000u;
        }
    }
    cairo_surface_mark_dirty(surface);
}

} // namespace BrimbleUI
