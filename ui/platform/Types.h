#pragma once

// Basic value types shared by every part of the skin UI library and by the window-system layer
// under it. Message parameters are pointer-sized because messages carry pointers (records,
// texts, structures) between nodes and threads.

#include <cstdint>

namespace BrimbleUI {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};

// Right and bottom are exclusive.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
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

inline int32_t RectWidth(const RECT& r) {
    return r.right - r.left;
}
inline int32_t RectHeight(const RECT& r) {
    return r.bottom - r.top;
}
inline bool RectContains(const RECT& r, POINT p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// A point packed into an LPARAM: x in the low 16 bits, y in the next 16, each truncated to 16 bits
// and read back sign-extended.
inline LPARAM MakeLParam(int32_t x, int32_t y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(x) & 0xFFFFu) |
                               ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}
inline int32_t LParamX(LPARAM l) {
    return static_cast<int16_t>(static_cast<uint32_t>(l) & 0xFFFFu);
}
inline int32_t LParamY(LPARAM l) {
    return static_cast<int16_t>((static_cast<uint32_t>(l) >> 16) & 0xFFFFu);
}
// Low and high 16-bit words of a parameter (wheel delta, key flags, sizes).
inline uint32_t LowWord(std::uintptr_t v) {
    return static_cast<uint32_t>(v & 0xFFFFu);
}
inline uint32_t HighWord(std::uintptr_t v) {
    return static_cast<uint32_t>((v >> 16) & 0xFFFFu);
}

namespace ws {

// Identifies a host window across threads. Ids are never reused within a process, so a message
// posted to a window that has gone away is refused instead of reaching a newer window. 0 is no
// window.
using WindowId = uint64_t;

constexpr uint32_t kAltHeld = 0x0020;

// One queued message of a UI thread.
struct Message {
    WindowId window = 0; // 0 for thread messages (WM_QUIT)
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint64_t time = 0; // steady milliseconds when the message was generated
    // Mouse buttons and modifier keys held when an input message was generated: MK_* bits, plus
    // kAltHeld (Alt has no MK_ bit). UiThread::IsKeyDown answers from the message being handled.
    uint32_t keyState = 0;
    bool posted = false; // came through PostMessage (may carry data that its poster owns)
    // For WM_KEYDOWN / WM_SYSKEYDOWN: the UTF-16 text the key produced, zero-terminated;
    // UiThread::TranslateMessage turns it into WM_CHAR / WM_SYSCHAR messages.
    char16_t text[5] = {};
};

// A premultiplied 32-bit pixel buffer as cairo's CAIRO_FORMAT_ARGB32 lays it out: one native-endian
// uint32 0xAARRGGBB per pixel (bytes blue, green, red, alpha), rows top-down, stride in bytes.
struct BitmapView {
    const uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
};

} // namespace ws
} // namespace BrimbleUI
