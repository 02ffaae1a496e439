/*
 * Wraps a cairo 32-bit ARGB image surface and its drawing context so tests can draw through cairo
 * and also read or write single pixels in memory. Every pixel access goes through Row, which
 * offsets the surface data by the stride rather than the width, since rows may be padded. At and
 * Set flush pending cairo drawing before touching memory, and Set and the constructor mark the
 * surface dirty afterwards so cairo sees the raw writes.
 */
#pragma once

#include <cairo.h>

#include <cstdint>

namespace uitest {

// A 32-bit premultiplied image surface with a context to draw on, filled with one pixel value.
class Canvas {
public:
    Canvas(int width, int height, std::uint32_t fill = 0)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          m_dc(cairo_create(m_surface)), m_width(width), m_height(height) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Row(y)[x] = fill;
            }
        }
        cairo_surface_mark_dirty(m_surface);
    }
    ~Canvas() {
        cairo_destroy(m_dc);
        cairo_surface_destroy(m_surface);
    }
    // A copy would hold the same surface and context, and both destructors would destroy them.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* Dc() const { return m_dc; }
    cairo_surface_t* Surface() const { return m_surface; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // 0xAARRGGBB, premultiplied.
    std::uint32_t At(int x, int y) const {
        cairo_surface_flush(m_surface);
        return Row(y)[x];
    }

    void Set(int x, int y, std::uint32_t pixel) {
        cairo_surface_flush(m_surface);
        Row(y)[x] = pixel;
        cairo_surface_mark_dirty(m_surface);
    }

private:
    // Row y starts y strides past the surface data, so x must stay below the width and y below the
    // height.
    std::uint32_t* Row(int y) const {
        return reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(m_surface) +
                                                y * cairo_image_surface_get_stride(m_surface));
    }
    cairo_surface_t* m_surface;
    cairo_t* m_dc;
    int m_width;
    int m_height;
};

} // namespace uitest
