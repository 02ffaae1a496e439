#pragma once

// Basic types shared by BrimbleUI and the programs that use it.

// The message parameter types, RECT and POINT are the ones the window-system layer uses.
#include "ui/platform/Types.h"

#include <cstdint>

// Everything the library exports carries default visibility; the rest of it stays hidden.
#define BRIMBLE_API __attribute__((visibility("default")))

// Drawing goes to cairo contexts and text uses pango font descriptions; the header only needs
// their names.
struct _cairo;
struct _PangoFontDescription;

namespace BrimbleUI {

class IImage;

// A host window of the window system.
using HWND = std::uint64_t;
// Window icons and animated cursors are skin images.
using HICON = IImage*;
// A device context is a cairo context drawing into a 32-bit premultiplied image surface.
using HDC = _cairo*;
// A font handle is the pango description the font was created with.
using HFONT = const _PangoFontDescription*;

struct Color {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t alpha;
};

struct MarginInfo {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

// The node class created by CWindow::Create and the system kernel's factory.
enum WndClass : std::uint32_t {
    UIWC_WINDOW = 1,
    UIWC_IMAGE = 101,
    UIWC_STATIC = 102,
    UIWC_BUTTON = 103,
    UIWC_SCROLL = 104,
    UIWC_CHECKBOX = 105,
    UIWC_RADIOBUTTON = 106,
    UIWC_EDIT = 107,
    UIWC_COMBOBOX = 108,
    UIWC_PAGER = 109,
    UIWC_LISTBOX = 110,
    UIWC_BROWSER = 111,
    UIWC_PROGRESS = 112,
    UIWC_TREE = 113,
    UIWC_SLIDER = 114,
};

} // namespace BrimbleUI
