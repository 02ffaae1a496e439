#pragma once

// Global hot keys: key combinations grabbed on the root window, so the server reports them to us
// whichever window has the focus.

#include "ui/platform/X11Display.h"

#include <X11/Xlib.h>

#include <optional>
#include <vector>

namespace BrimbleUI::ws {

class X11HotKeys {
public:
    struct HotKey {
        WindowId window = 0;
        int id = 0;
        uint32_t modifiers = 0; // MOD_*
        uint32_t virtualKey = 0;
        KeyCode keycode = 0;
        unsigned int xModifiers = 0;
    };

    explicit X11HotKeys(X11Display& display);
    ~X11HotKeys();
    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    // False when the key has no keycode, the id is taken for the window, or another client (or
    // another of our hot keys) holds the combination.
    bool Register(WindowId window, int id, uint32_t modifiers, uint32_t virtualKey);
    bool Unregister(WindowId window, int id);
    void UnregisterAll(WindowId window);
    // The hot key a key press on the root window stands for.
    std::optional<HotKey> Match(const XKeyEvent& event) const;

private:
    void Ungrab(const HotKey& key);

    X11Display& m_display;
    std::vector<HotKey> m_keys;
};

} // namespace BrimbleUI::ws
