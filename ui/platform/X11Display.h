#pragma once

// One UI thread's connection to the X server: the 32-bit ARGB visual every host window uses, the
// atoms the layer speaks, trapping of protocol errors, and what the screen and the window
// manager offer.

#include "ui/platform/Types.h"

#include <X11/Xlib.h>

#include <memory>
#include <string>

namespace BrimbleUI::ws {

enum class AtomId {
    WM_PROTOCOLS,
    WM_DELETE_WINDOW,
    WM_STATE,
    WM_S0,
    NET_WM_PING,
    NET_WM_NAME,
    UTF8_STRING,
    NET_WM_ICON,
    NET_WM_PID,
    NET_WM_WINDOW_TYPE,
    NET_WM_WINDOW_TYPE_NORMAL,
    NET_WM_WINDOW_TYPE_POPUP_MENU,
    NET_WM_STATE,
    NET_WM_STATE_ABOVE,
    NET_WM_STATE_SKIP_TASKBAR,
    NET_WM_STATE_SKIP_PAGER,
    NET_WM_MOVERESIZE,
    NET_ACTIVE_WINDOW,
    NET_SUPPORTED,
    NET_SUPPORTING_WM_CHECK,
    NET_WORKAREA,
    NET_WM_CM_S0,
    MOTIF_WM_HINTS,
    CLIPBOARD,
    TARGETS,
    MULTIPLE,
    INCR,
    TEXT,
    TIMESTAMP,
    TEXT_PLAIN_UTF8,
    TEXT_PLAIN,
    BRIMBLE_SELECTION,
    Count
};

class X11Display {
public:
    // Null when the display cannot be opened or has no 32-bit TrueColor visual.
    static std::unique_ptr<X11Display> Open(const char* name);
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    ::Display* Dpy() const { return m_display; }
    int Screen() const { return m_screen; }
    ::Window Root() const { return m_root; }
    Visual* ArgbVisual() const { return m_visual; }
    Colormap ArgbColormap() const { return m_colormap; }
    Atom Get(AtomId id) const { return m_atoms[static_cast<int>(id)]; }
    Atom Intern(const std::string& name) const;

    RECT ScreenRect() const;
    RECT WorkArea() const;
    // A window manager runs (it owns WM_Sn or publishes a live _NET_SUPPORTING_WM_CHECK).
    bool HasWindowManager() const;
    // The running window manager announces the hint in _NET_SUPPORTED.
    bool WindowManagerSupports(Atom hint) const;
    // A compositing manager runs (it owns _NET_WM_CM_Sn), so alpha is blended on screen.
    bool HasCompositor() const;

private:
    X11Display() = default;
    ::Display* m_display = nullptr;
    int m_screen = 0;
    ::Window m_root = 0;
    Visual* m_visual = nullptr;
    Colormap m_colormap = 0;
    Atom m_atoms[static_cast<int>(AtomId::Count)] = {};
};

// Catches the protocol errors of the requests issued on this thread's connection while it
// lives, instead of letting them reach the process-wide handler (which logs them; Xlib's
// default would end the process).
class X11ErrorTrap {
public:
    explicit X11ErrorTrap(::Display* display);
    ~X11ErrorTrap();
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;
    // Waits for the server to process the requests so far; the first error code, or 0.
    int Sync();

private:
    friend int HandleXError(::Display*, XErrorEvent*);
    ::Display* m_display;
    unsigned long m_firstSerial;
    int m_error = 0;
    X11ErrorTrap* m_outer;
};

} // namespace BrimbleUI::ws
