#pragma once

// The global mouse hook on X: XInput 2 raw button events selected on the root window, which the
// server reports for every button press and release whoever's window it lands on.

#include "ui/platform/WindowSystem.h"
#include "ui/platform/X11Display.h"

#include <X11/Xlib.h>

namespace BrimbleUI::ws {

class X11MouseHook {
public:
    explicit X11MouseHook(X11Display& display);
    ~X11MouseHook();
    X11MouseHook(const X11MouseHook&) = delete;
    X11MouseHook& operator=(const X11MouseHook&) = delete;

    // False when the server lacks XInput 2.
    bool Install(IMouseHook* hook);
    void Remove();
    // Calls the hook for raw button events; true when the event was one of them.
    bool HandleEvent(XEvent& event);

private:
    void Select(bool on);

    X11Display& m_display;
    int m_opcode = -1;
    IMouseHook* m_hook = nullptr;
};

} // namespace BrimbleUI::ws
