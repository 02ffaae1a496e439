#pragma once

// Basic types shared by BrimbleUI and the programs that use it.

#include <cstdint>

// Everything the library exports carries default visibility; the rest of it stays hidden.
#define BRIMBLE_API __attribute__((visibility("default")))

// Drawing goes to cairo contexts and text uses pango font descriptions; the header only needs
// their names.
struct _cairo;
struct _PangoFontDescription;

namespace BrimbleUI {

// Message parameters are pointer-sized because messages carry pointers (records, texts,
// structures) between nodes and threads.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Right and bottom are exclusive.
struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

inline bool operator==(const POINT& a, const POINT& b) {
    return a.x == b.x && a.y == b.y;
}
inline bool operator!=(const POINT& a, const POINT& b) {
    return !(a == b);
}
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const RECT& a, const RECT& b) {
    return !(a == b);
}

inline std::int32_t RectWidth(const RECT& r) {
    return r.right - r.left;
}
inline std::int32_t RectHeight(const RECT& r) {
    return r.bottom - r.top;
}
inline bool RectContains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A point packed into an LPARAM: x in the low 16 bits, y in the next 16, each truncated to 16 bits
// and read back sign-extended.
inline LPARAM MakeLParam(std::int32_t x, std::int32_t y) {
    return static_cast<LPARAM>((static_cast<std::uint32_t>(x) & 0xFFFFu) |
                               ((static_cast<std::uint32_t>(y) & 0xFFFFu) << 16));
}
inline std::int32_t LParamX(LPARAM l) {
    return static_cast<std::int16_t>(static_cast<std::uint32_t>(l) & 0xFFFFu);
}
inline std::int32_t LParamY(LPARAM l) {
    return static_cast<std::int16_t>((static_cast<std::uint32_t>(l) >> 16) & 0xFFFFu);
}
// Low and high 16-bit words of a parameter (wheel delta, key flags, sizes).
inline std::uint32_t LowWord(std::uintptr_t v) {
    return static_cast<std::uint32_t>(v & 0xFFFFu);
}
inline std::uint32_t HighWord(std::uintptr_t v) {
    return static_cast<std::uint32_t>((v >> 16) & 0xFFFFu);
}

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
