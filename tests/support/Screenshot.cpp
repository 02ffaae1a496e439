/*
 * Captures an X screen as 0xRRGGBB pixels and saves them as PNG. GrabScreen reads the whole root
 * window with XGetImage and repacks each pixel through the image's channel masks; writePng splits
 * each pixel into three bytes and hands them to stb_image_write.
 */
#include "Screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace testsupport {
namespace {

// The position of a mask's lowest bit, so any TrueColor layout reads back as 0xRRGGBB.
int Shift(unsigned long mask) {
    // Counts trailing zero bits, e.g. a mask of 0xFF00 gives 8; a zero mask gives 0.
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

Screenshot GrabScreen(const std::string& display) {
    Screenshot shot;
    ::Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) {
        // A display that cannot be opened yields width and height 0 with no pixels.
        return shot;
    }
    const int screen = DefaultScreen(dpy);
    const int width = DisplayWidth(dpy, screen);
    const int height = DisplayHeight(dpy, screen);
    XImage* image = XGetImage(dpy, RootWindow(dpy, screen), 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image) {
        shot.width = width;
        shot.height = height;
        shot.pixels.resize(static_cast<size_t>(width) * height);
        const int rs = Shift(image->red_mask);
        const int gs = Shift(image->green_mask);
        const int bs = Shift(image->blue_mask);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                // Row-major, index y * width + x, the layout at() reads; each channel is masked,
                // shifted down to bit 0 and placed at bit 16, 8 or 0.
                shot.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(
                    (((p & image->red_mask) >> rs) << 16) | (((p & image->green_mask) >> gs) << 8) |
                    ((p & image->blue_mask) >> bs));
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(dpy);
    return shot;
}

bool Screenshot::writePng(const std::string& path) const {
    std::vector<uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (uint32_t p : pixels) {
        rgb.push_back(static_cast<uint8_t>(p >> 16));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p));
    }
    // The row stride is width * 3, since each pixel takes three bytes with no padding.
    return stbi_write_png(path.c_str(), width, height, 3, rgb.data(), width * 3) != 0;
}

} // namespace testsupport
