/*
 * Converts between straight RGBA bytes and cairo's 32-bit premultiplied ARGB image surfaces, makes
 * grey copies, and paints a part of a surface scaled into a destination rectangle. Pixels are read
 * and written through the surface's raw data row by row using cairo's stride. Every read is
 * preceded by a flush and every write followed by mark_dirty, so cairo's own view stays in step.
 * Each pixel is one native-endian 32-bit word with alpha in the top byte, as CAIRO_FORMAT_ARGB32
 * defines it.
 */
#include "ui/resources/ImageSurface.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// Rounds to the nearest value: 255 at alpha 128 gives (32640 + 127) / 255 = 128.
std::uint8_t Premultiply(std::uint8_t value, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((value * alpha + 127) / 255);
}

// Reverses Premultiply with rounding: 128 at alpha 128 gives (32640 + 64) / 128 = 255. Alpha 0
// gives 0, and a channel above its alpha is clamped to 255.
std::uint8_t Unpremultiply(std::uint8_t value, std::uint8_t alpha) {
    if (alpha == 0) {
        return 0;
    }
    const unsigned straight = (value * 255u + alpha / 2) / alpha;
    return static_cast<std::uint8_t>(straight > 255 ? 255 : straight);
}

// cairo reports failure through an error surface rather than null, so the status is checked and
// that surface is destroyed before null is returned.
cairo_surface_t* NewSurface(int width, int height) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

} // namespace

cairo_surface_t* SurfaceFromRgba(const std::uint8_t* rgba, int width, int height) {
    cairo_surface_t* surface = NewSurface(width, height);
    if (surface == nullptr) {
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    // The stride can exceed width * 4, so output rows are found through it, while input rows are
    // tightly packed.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        const std::uint8_t* in = rgba + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, in += 4) {
            const std::uint8_t alpha = in[3];
            // The input bytes R, G, B and A land in bits 16, 8, 0 and 24 of the word.
            row[x] = static_cast<std::uint32_t>(alpha) << 24 |
                     static_cast<std::uint32_t>(Premultiply(in[0], alpha)) << 16 |
                     static_cast<std::uint32_t>(Premultiply(in[1], alpha)) << 8 |
                     Premultiply(in[2], alpha);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

std::vector<std::uint8_t> RgbaFromSurface(cairo_surface_t* surface) {
    // The flush makes pending drawing reach the data before it is read.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The output is tightly packed at width * 4 bytes per row, as the stb writers expect with that
    // row length.
    std::vector<std::uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    std::uint8_t* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x, out += 4) {
            const std::uint32_t pixel = row[x];
            const auto alpha = static_cast<std::uint8_t>(pixel >> 24);
            out[0] = Unpremultiply(static_cast<std::uint8_t>(pixel >> 16), alpha);
            out[1] = Unpremultiply(static_cast<std::uint8_t>(pixel >> 8), alpha);
            out[2] = Unpremultiply(static_cast<std::uint8_t>(pixel), alpha);
            out[3] = alpha;
        }
    }
    return rgba;
}

cairo_surface_t* GreySurface(cairo_surface_t* surface) {
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    cairo_surface_t* grey = NewSurface(width, height);
    if (grey == nullptr) {
        return nullptr;
    }
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* in = cairo_image_surface_get_data(surface);
    unsigned char* out = cairo_image_surface_get_data(grey);
    for (int y = 0; y < height; ++y) {
        const auto* source =
            reinterpret_cast<const std::uint32_t*>(in + static_cast<size_t>(y) * stride);
        auto* target = reinterpret_cast<std::uint32_t*>(out + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel = source[x];
            // The weights are applied to premultiplied channels, which leaves the result
            // premultiplied as well.
            const double level = 0.30 * ((pixel >> 16) & 0xFF) + 0.59 * ((pixel >> 8) & 0xFF) +
                                 0.11 * (pixel & 0xFF);
            // Example: opaque pure red gives a level of 76.5, which rounds to 77. The weights sum
            // to 1, so the clamp only guards against rounding.
            auto value = static_cast<std::uint32_t>(level + 0.5);
            value = value > 255 ? 255 : value;
            target[x] = (pixel & 0xFF000000u) | value << 16 | value << 8 | value;
        }
    }
    cairo_surface_mark_dirty(grey);
    return grey;
}

// Makes a sub-surface of the clamped source, so padding and filtering see only its pixels, and
// paints it through a pattern whose matrix maps destination coordinates back to source ones.
void PaintScaled(cairo_t* dc, cairo_surface_t* image, const RECT& wanted, const RECT& dst,
                 double alpha) {
    // Sources reaching outside the image (damaged stretch margins) are cut to it.
    const RECT src{std::max(wanted.left, 0), std::max(wanted.top, 0),
                   std::min(wanted.right, cairo_image_surface_get_width(image)),
                   std::min(wanted.bottom, cairo_image_surface_get_height(image))};
    const int srcWidth = src.right - src.left;
    const int srcHeight = src.bottom - src.top;
    const int dstWidth = dst.right - dst.left;
    const int dstHeight = dst.bottom - dst.top;
    // Empty or inverted rectangles, such as nine-grid pieces for zero margins, draw nothing.
    if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) {
        return;
    }
    cairo_surface_t* piece =
        cairo_surface_create_for_rectangle(image, src.left, src.top, srcWidth, srcHeight);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(piece);
    // PAD repeats the edge pixels beyond the piece instead of fading to transparent, so scaled
    // edges stay solid.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_matrix_t matrix;
    // The matrix maps user space to pattern space, so x becomes (x - dst.left) * srcWidth /
    // dstWidth. A 10-pixel piece drawn into 80 pixels gives a factor of 0.125, so dst.left + 40
    // samples source column 5.
    cairo_matrix_init_scale(&matrix, static_cast<double>(srcWidth) / dstWidth,
                            static_cast<double>(srcHeight) / dstHeight);
    cairo_matrix_translate(&matrix, -dst.left, -dst.top);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_matrix_t device;
    cairo_get_matrix(dc, &device);
    // Nearest sampling is chosen only when neither the sizes nor the context's own transform scale
    // or rotate.
    if (srcWidth == dstWidth && srcHeight == dstHeight && device.xx == 1.0 && device.yy == 1.0 &&
        device.xy == 0.0 && device.yx == 0.0) {
        // Unscaled copies stay byte for byte.
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    }
    // The clip limits painting to dst, because the padded pattern would otherwise fill the whole
    // clip region; save and restore undo the clip and the source afterwards.
    cairo_save(dc);
    cairo_rectangle(dc, dst.left, dst.top, dstWidth, dstHeight);
    cairo_clip(dc);
    cairo_set_source(dc, pattern);
    if (alpha >= 1.0) {
        cairo_paint(dc);
    } else {
        cairo_paint_with_alpha(dc, alpha);
    }
    cairo_restore(dc);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(piece);
}

} // namespace BrimbleUI
