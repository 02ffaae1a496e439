#pragma once

// One host window on the X server: a 32-bit ARGB window whose content is a server-side pixmap
// filled from the presented pixels, with an input shape (and, without a compositor, a bounding
// shape) following the pixels' alpha. Knows its X resources and hints; the messages that follow
// from changes are the UI thread's business.

#include "ui/platform/WindowSystem.h"
#include "ui/platform/X11Display.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace BrimbleUI::ws {

class X11Window {
public:
    // Creates the unmapped X window; Xid() is 0 when that failed.
    X11Window(X11Display& display, const WindowOptions& options, ::Window owner);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    ::Window Xid() const { return m_window; }
    // The window this one is kept above (0 for none).
    ::Window OwnerXid() const { return m_owner; }
    bool Managed() const { return m_kind != WindowKind::Popup; }

    void Map(bool raise);
    void Unmap();
    // Iconifies through the window manager (WM_CHANGE_STATE), or unmaps without one.
    void Iconify(bool withWindowManager);
    void MoveResize(const RECT& rect);
    void Restack(ZOrder order, ::Window sibling);
    void SetTopMost(bool topMost, bool withWindowManager);
    void SetTitle(const std::u16string& title);
    void SetIcons(const std::vector<BitmapView>& icons);
    void SetMinimumSize(int32_t width, int32_t height);
    void DefineCursor(::Cursor cursor);
    // Puts the pixels on screen (the bitmap has the window's size) and updates the shapes.
    void Present(const BitmapView& bitmap, uint8_t constantAlpha, bool compositor);

    // State kept by the UI thread.
    WindowId id = 0;
    IWindowProc* proc = nullptr;
    RECT rect;        // screen rectangle
    RECT restoreRect; // before maximising
    bool visible = false;
    bool mapped = false; // as last reported by the server
    bool iconic = false;
    bool zoomed = false;
    bool enabled = true;
    bool destroying = false;
    bool pointerInside = false;
    bool trackLeave = false;
    bool startIconic = false;
    bool focusOnMap = false;
    bool shownNotified = false; // visible and not iconic, as last told to the window
    XIC inputContext = nullptr;

private:
    void SetNormalHints();
    void SetState(Atom state, bool on, bool withWindowManager);

    X11Display& m_display;
    ::Display* m_dpy;
    ::Window m_window = 0;
    ::Window m_owner;
    WindowKind m_kind;
    bool m_topMost;
    int32_t m_minWidth = 0;
    int32_t m_minHeight = 0;
    Pixmap m_pixmap = 0;
    GC m_gc = nullptr;
    int32_t m_pixmapWidth = 0;
    int32_t m_pixmapHeight = 0;
    std::vector<uint8_t> m_scratch;
    std::vector<RECT> m_inputShape;
    std::vector<RECT> m_boundingShape;
    bool m_inputShapeSet = false;
    bool m_boundingShapeSet = false;
};

} // namespace BrimbleUI::ws
