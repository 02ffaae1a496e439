/*
 * Renders a window into a PNG. It makes an ARGB surface the size of the client area, hands the
 * window a cairo context on it through UIM_PRINT, then writes the surface out and frees it.
 */
#include "WindowPicture.h"

#include <cairo.h>

#include <cstdio>

namespace brimbledemo {

using namespace BrimbleUI;

bool WriteWindowPicture(CWindow& window, const std::string& path, const char* program) {
    RECT client{};
    window.GetClientRect(&client);
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, RectWidth(client), RectHeight(client));
    cairo_t* dc = cairo_create(surface);
    // The context travels as the WPARAM and is destroyed before the write, so the window's
    // painting is done by then.
    window.SendMessageW(UIM_PRINT, reinterpret_cast<WPARAM>(dc), 0);
    cairo_destroy(dc);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    if (!written) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
    }
    cairo_surface_destroy(surface);
    return written;
}

} // namespace brimbledemo
