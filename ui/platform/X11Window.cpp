/*
 * Creates and drives one host window on the X server: a 32-bit ARGB window without window-manager
 * decorations, whose hints, properties and EWMH states are set at creation and later changed
 * through the window manager when one manages it. Present uploads each frame into a server-side
 * pixmap that is the window's background. It then sets the input shape, and the bounding shape
 * when no compositor blends alpha, to the opaque region of the pixels, skipping shape requests
 * while that region stays the same. Popups are override-redirect and so take none of the
 * window-manager paths. Of the public fields this code reads only rect and mapped, and frees
 * inputContext.
 */
#include "ui/platform/X11Window.h"

#include "ui/platform/LayeredPixels.h"
#include "ui/platform/Utf16.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>

#include <unistd.h>

namespace BrimbleUI::ws {
namespace {

// Structure and property notifications come with the input events, so mapping, configuring and
// state changes by the server or window manager reach the event loop.
constexpr long kEventMask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | EnterWindowMask | LeaveWindowMask |
                            FocusChangeMask | StructureNotifyMask | PropertyChangeMask;

constexpr long kNetWmStateRemove = 0;
constexpr long kNetWmStateAdd = 1;

// A zero or negative extent becomes 1 because X windows and pixmaps cannot be zero-sized; for
// example, a width of -5 is sent as 1.
unsigned int Extent(int32_t value) {
    return static_cast<unsigned int>(std::max<int32_t>(value, 1));
}

// Format 32 data is passed to Xlib as an array of long, which matches the size of Atom, so the
// vector can be handed over directly.
void ChangeAtomList(::Display* dpy, ::Window window, Atom property,
                    const std::vector<Atom>& atoms) {
    XChangeProperty(dpy, window, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()),
                    static_cast<int>(atoms.size()));
}

// An empty list gives an empty shape, so nothing of the window is shown or clickable.
void SetShape(::Display* dpy, ::Window window, int kind, const std::vector<RECT>& rects) {
    std::vector<XRectangle> xrects;
    xrects.reserve(rects.size());
    for (const RECT& r : rects) {
        xrects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                    static_cast<unsigned short>(r.right - r.left),
                                    static_cast<unsigned short>(r.bottom - r.top)});
    }
    // YXBanded tells the server that the rectangles are sorted into bands by y and then by x, so
    // callers must pass them in that order.
    XShapeCombineRectangles(dpy, window, kind, 0, 0, xrects.data(), static_cast<int>(xrects.size()),
                            ShapeSet, YXBanded);
}

// The first byte of the 16-bit value 1 is 1 only when the machine stores the least significant
// byte first.
bool HostIsLittleEndian() {
    const uint16_t probe = 1;
    return *reinterpret_cast<const uint8_t*>(&probe) == 1;
}

} // namespace

// The window is created unmapped; the caller maps it later.
X11Window::X11Window(X11Display& display, const WindowOptions& options, ::Window owner)
    : rect(options.rect), restoreRect(options.rect), startIconic(options.minimized),
      m_display(display), m_dpy(display.Dpy()), m_owner(owner), m_kind(options.kind),
      m_topMost(options.topMost) {
    XSetWindowAttributes attrs{};
    // A visual that differs from the parent's needs its own colormap and a border pixel, or
    // XCreateWindow fails with BadMatch.
    attrs.colormap = display.ArgbColormap();
    attrs.border_pixel = 0;
    attrs.background_pixel = 0;
    // An override-redirect window is never managed by the window manager, which is why Managed()
    // is false for popups.
    attrs.override_redirect = m_kind == WindowKind::Popup ? True : False;
    attrs.event_mask = kEventMask;
    // On a resize the server keeps the old contents at the top-left corner rather than discarding
    // them.
    attrs.bit_gravity = NorthWestGravity;
    m_window = XCreateWindow(m_dpy, display.Root(), rect.left, rect.top, Extent(RectWidth(rect)),
                             Extent(RectHeight(rect)), 0, 32, InputOutput, display.ArgbVisual(),
                             CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect |
                                 CWEventMask | CWBitGravity,
                             &attrs);
    // On failure Xid() is 0, the rest is skipped, and the destructor finds no window to destroy.
    if (!m_window) {
        return;
    }
    // These protocols ask the window manager to send close requests and liveness pings as client
    // messages instead of killing the client.
    Atom protocols[] = {display.Get(AtomId::WM_DELETE_WINDOW), display.Get(AtomId::NET_WM_PING)};
    XSetWMProtocols(m_dpy, m_window, protocols, 2);

    XClassHint classHint;
    char resName[] = "brimble";
    char resClass[] = "BrimbleGuiFoundation";
    classHint.res_name = resName;
    classHint.res_class = resClass;
    XSetClassHint(m_dpy, m_window, &classHint);

    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    // IconicState asks the window manager to show the window iconified when it is first mapped.
    hints.initial_state = options.minimized ? IconicState : NormalState;
    XSetWMHints(m_dpy, m_window, &hints);
    SetNormalHints();

    // The skin draws the whole frame: no title bar or borders from the window manager.
    const long motifHints[5] = {2 /* decorations field valid */, 0, 0 /* none */, 0, 0};
    XChangeProperty(m_dpy, m_window, display.Get(AtomId::MOTIF_WM_HINTS),
                    display.Get(AtomId::MOTIF_WM_HINTS), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motifHints), 5);
    ChangeAtomList(m_dpy, m_window, display.Get(AtomId::NET_WM_WINDOW_TYPE),
                   {display.Get(m_kind == WindowKind::Popup ? AtomId::NET_WM_WINDOW_TYPE_POPUP_MENU
                                                            : AtomId::NET_WM_WINDOW_TYPE_NORMAL)});
    // Before mapping, the client writes _NET_WM_STATE itself; SetState builds the same list when
    // no window manager is involved.
    std::vector<Atom> states;
    if (m_topMost) {
        states.push_back(display.Get(AtomId::NET_WM_STATE_ABOVE));
    }
    if (m_kind == WindowKind::Tool) {
        states.push_back(display.Get(AtomId::NET_WM_STATE_SKIP_TASKBAR));
        states.push_back(display.Get(AtomId::NET_WM_STATE_SKIP_PAGER));
    }
    ChangeAtomList(m_dpy, m_window, display.Get(AtomId::NET_WM_STATE), states);
    // Format 32 properties take long elements in Xlib, so the process id is widened to long.
    const long pid = getpid();
    XChangeProperty(m_dpy, m_window, display.Get(AtomId::NET_WM_PID), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    if (owner) {
        XSetTransientForHint(m_dpy, m_window, owner);
    }
    SetTitle(options.title);
    // Nothing to see or click until the first present.
    SetShape(m_dpy, m_window, ShapeBounding, {});
    SetShape(m_dpy, m_window, ShapeInput, {});
    // Recording the empty shapes as applied means the first Present only sends shape requests when
    // its region is not empty.
    m_boundingShapeSet = m_inputShapeSet = true;
}

X11Window::~X11Window() {
    if (inputContext) {
        XDestroyIC(inputContext);
    }
    if (m_gc) {
        XFreeGC(m_dpy, m_gc);
    }
    if (m_pixmap) {
        XFreePixmap(m_dpy, m_pixmap);
    }
    if (m_window) {
        XDestroyWindow(m_dpy, m_window);
    }
}

// Position and size come from the current rect; the minimum size is only included when either
// minimum is positive, so 0 by 0 drops it.
void X11Window::SetNormalHints() {
    XSizeHints sizeHints{};
    sizeHints.flags = USPosition | USSize | PPosition | PSize;
    sizeHints.x = rect.left;
    sizeHints.y = rect.top;
    sizeHints.width = RectWidth(rect);
    sizeHints.height = RectHeight(rect);
    if (m_minWidth > 0 || m_minHeight > 0) {
        sizeHints.flags |= PMinSize;
        sizeHints.min_width = m_minWidth;
        sizeHints.min_height = m_minHeight;
    }
    XSetWMNormalHints(m_dpy, m_window, &sizeHints);
}

void X11Window::Map(bool raise) {
    if (raise) {
        XMapRaised(m_dpy, m_window);
    } else {
        XMapWindow(m_dpy, m_window);
    }
}

void X11Window::Unmap() {
    XUnmapWindow(m_dpy, m_window);
    // A managed window must also be withdrawn from the window manager's care (ICCCM 4.1.4).
    if (Managed()) {
        XEvent event{};
        event.xunmap.type = UnmapNotify;
        event.xunmap.event = m_display.Root();
        event.xunmap.window = m_window;
        event.xunmap.from_configure = False;
        XSendEvent(m_dpy, m_display.Root(), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
}

void X11Window::Iconify(bool withWindowManager) {
    if (withWindowManager && Managed()) {
        // XIconifyWindow sends WM_CHANGE_STATE to the root; without a window manager, or for a
        // popup, the window is simply unmapped.
        XIconifyWindow(m_dpy, m_window, m_display.Screen());
    } else {
        XUnmapWindow(m_dpy, m_window);
    }
}

void X11Window::MoveResize(const RECT& r) {
    XMoveResizeWindow(m_dpy, m_window, r.left, r.top, Extent(RectWidth(r)), Extent(RectHeight(r)));
}

// Top and TopMost raise, Bottom lowers, After puts the window directly below the sibling; Keep,
// NoTopMost and After without a sibling change nothing.
void X11Window::Restack(ZOrder order, ::Window sibling) {
    XWindowChanges changes{};
    unsigned int mask = CWStackMode;
    switch (order) {
    case ZOrder::Keep:
        return;
    case ZOrder::Top:
    case ZOrder::TopMost:
        changes.stack_mode = Above;
        break;
    case ZOrder::Bottom:
        changes.stack_mode = Below;
        break;
    case ZOrder::NoTopMost:
        return;
    case ZOrder::After:
        if (!sibling) {
            return;
        }
        changes.sibling = sibling;
        changes.stack_mode = Below;
        mask |= CWSibling;
        break;
    }
    X11ErrorTrap trap(m_dpy); // a sibling that is not a sibling (any more) is only ignored
    // XReconfigureWMWindow falls back to asking the window manager through the root when the
    // window has been reparented and the sibling is no longer its sibling.
    XReconfigureWMWindow(m_dpy, m_window, m_display.Screen(), mask, &changes);
}

void X11Window::SetState(Atom state, bool on, bool withWindowManager) {
    if (withWindowManager && mapped && Managed()) {
        // Once mapped, the window manager owns _NET_WM_STATE: ask it (EWMH _NET_WM_STATE message).
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = m_window;
        event.xclient.message_type = m_display.Get(AtomId::NET_WM_STATE);
        event.xclient.format = 32;
        event.xclient.data.l[0] = on ? kNetWmStateAdd : kNetWmStateRemove;
        event.xclient.data.l[1] = static_cast<long>(state);
        event.xclient.data.l[3] = 1; // from an application
        XSendEvent(m_dpy, m_display.Root(), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        return;
    }
    // Here the whole property is rebuilt from m_topMost and the window kind rather than from the
    // arguments, so callers must update those fields first, as SetTopMost does.
    std::vector<Atom> states;
    if (m_topMost) {
        states.push_back(m_display.Get(AtomId::NET_WM_STATE_ABOVE));
    }
    if (m_kind == WindowKind::Tool) {
        states.push_back(m_display.Get(AtomId::NET_WM_STATE_SKIP_TASKBAR));
        states.push_back(m_display.Get(AtomId::NET_WM_STATE_SKIP_PAGER));
    }
    ChangeAtomList(m_dpy, m_window, m_display.Get(AtomId::NET_WM_STATE), states);
}

void X11Window::SetTopMost(bool topMost, bool withWindowManager) {
    if (m_topMost == topMost) {
        return;
    }
    // The field is updated before SetState because its direct path rebuilds the list from it.
    m_topMost = topMost;
    SetState(m_display.Get(AtomId::NET_WM_STATE_ABOVE), topMost, withWindowManager);
}

void X11Window::SetTitle(const std::u16string& title) {
    const std::string utf8 = Utf16ToUtf8(title);
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    // The length is in bytes of UTF-8, not in UTF-16 units.
    const int length = static_cast<int>(utf8.size());
    XChangeProperty(m_dpy, m_window, m_display.Get(AtomId::NET_WM_NAME),
                    m_display.Get(AtomId::UTF8_STRING), 8, PropModeReplace, bytes, length);
    XChangeProperty(m_dpy, m_window, XA_WM_NAME, m_display.Get(AtomId::UTF8_STRING), 8,
                    PropModeReplace, bytes, length);
}

void X11Window::SetIcons(const std::vector<BitmapView>& icons) {
    // _NET_WM_ICON: width, height, then straight (not premultiplied) ARGB, one long per value.
    std::vector<long> data;
    for (const BitmapView& icon : icons) {
        data.push_back(icon.width);
        data.push_back(icon.height);
        for (int32_t y = 0; y < icon.height; ++y) {
            const uint8_t* row = icon.pixels + static_cast<size_t>(y) * icon.stride;
            for (int32_t x = 0; x < icon.width; ++x) {
                const uint8_t* p = row + static_cast<size_t>(x) * 4; // blue, green, red, alpha
                const unsigned a = p[3];
                // Undoes premultiplication with rounding; with alpha 128 a stored 64 becomes
                // (64*255+64)/128 = 128, a value above alpha is capped at 255, and fully
                // transparent pixels get colour 0.
                auto straight = [a](unsigned c) {
                    return a ? std::min(255u, (c * 255 + a / 2) / a) : 0u;
                };
                data.push_back(static_cast<long>((a << 24) | (straight(p[2]) << 16) |
                                                 (straight(p[1]) << 8) | straight(p[0])));
            }
        }
    }
    // Several icons are stored back to back in one property, each starting with its own width and
    // height.
    XChangeProperty(m_dpy, m_window, m_display.Get(AtomId::NET_WM_ICON), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                    static_cast<int>(data.size()));
}

void X11Window::SetMinimumSize(int32_t width, int32_t height) {
    if (width == m_minWidth && height == m_minHeight) {
        return;
    }
    m_minWidth = width;
    m_minHeight = height;
    // Rewriting the hints also sends position and size from the current rect.
    SetNormalHints();
}

void X11Window::DefineCursor(::Cursor cursor) {
    XDefineCursor(m_dpy, m_window, cursor);
}

void X11Window::Present(const BitmapView& bitmap, uint8_t constantAlpha, bool compositor) {
    const BitmapView view = ApplyConstantAlpha(bitmap, constantAlpha, m_scratch);
    // The pixmap is only recreated when the frame size changes; the old one is freed first.
    if (!m_pixmap || m_pixmapWidth != view.width || m_pixmapHeight != view.height) {
        if (m_pixmap) {
            XFreePixmap(m_dpy, m_pixmap);
        }
        m_pixmap = XCreatePixmap(m_dpy, m_window, Extent(view.width), Extent(view.height), 32);
        m_pixmapWidth = view.width;
        m_pixmapHeight = view.height;
        // The graphics context is made once and reused for every later 32-bit pixmap; with
        // graphics exposures off, XPutImage generates no exposure events.
        if (!m_gc) {
            XGCValues values{};
            values.graphics_exposures = False;
            m_gc = XCreateGC(m_dpy, m_pixmap, GCGraphicsExposures, &values);
        }
        // The server repaints exposed parts from the background itself: no expose handling.
        XSetWindowBackgroundPixmap(m_dpy, m_window, m_pixmap);
    }
    // XCreateImage wraps the caller's pixels without copying them, with the view's stride as the
    // row length.
    XImage* image = XCreateImage(m_dpy, m_display.ArgbVisual(), 32, ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint8_t*>(view.pixels)),
                                 Extent(view.width), Extent(view.height), 32, view.stride);
    if (image) {
        // The pixels are in this machine's byte order; Xlib converts if the server's differs.
        image->byte_order = HostIsLittleEndian() ? LSBFirst : MSBFirst;
        XPutImage(m_dpy, m_pixmap, m_gc, image, 0, 0, 0, 0, Extent(view.width),
                  Extent(view.height));
        image->data = nullptr; // the caller's pixels are not Xlib's to free
        XDestroyImage(image);
    }
    // Clearing repaints the whole window from the new background pixmap, which shows the frame.
    XClearWindow(m_dpy, m_window);

    std::vector<RECT> region = OpaqueRegion(view);
    if (!compositor) {
        // Nothing blends alpha on screen: at least cut away what is fully transparent.
        if (!m_boundingShapeSet || region != m_boundingShape) {
            SetShape(m_dpy, m_window, ShapeBounding, region);
            m_boundingShape = region;
            m_boundingShapeSet = true;
        }
    } else if (m_boundingShapeSet) {
        XShapeCombineMask(m_dpy, m_window, ShapeBounding, 0, 0, None, ShapeSet);
        m_boundingShapeSet = false;
        m_boundingShape.clear();
    }
    // The input shape always follows the opaque region, so clicks on fully transparent pixels fall
    // through to whatever lies below.
    if (!m_inputShapeSet || region != m_inputShape) {
        SetShape(m_dpy, m_window, ShapeInput, region);
        m_inputShape = std::move(region);
        m_inputShapeSet = true;
    }
}

} // namespace BrimbleUI::ws
