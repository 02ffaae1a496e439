#pragma once

// Value types of the window-system layer. The message parameters, points and rectangles are the
// library's public ones, shared with the programs that use it.

#include "BrimbleUI/BrimbleTypes.h"

#include <cstdint>

namespace BrimbleUI {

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
