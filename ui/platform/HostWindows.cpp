// Host window management: creation and destruction, showing, minimising and maximising,
// geometry with its messages, activation, cursors and presenting pixels.

#include "ui/platform/UiThreadImpl.h"
#include "ui/platform/WindowRegistry.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>

namespace BrimbleUI::ws {
namespace {

// How long a cached window-manager or compositor probe answer is reused before the display is
// asked again.
constexpr uint64_t kProbeIntervalMs = 1000;

uint32_t SizeKind(const X11Window& window) {
    // Iconic wins over zoomed, so a maximised window that is minimised reports SIZE_MINIMIZED.
    if (window.iconic) {
        return SIZE_MINIMIZED;
    }
    return window.zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

int HostByteOrder() {
    // Reads the first byte of a 16-bit 1, which is 1 on a little-endian host; images sent with
    // this order need no swapping of native 32-bit pixels.
    const uint16_t probe = 1;
    return *reinterpret_cast<const uint8_t*>(&probe) == 1 ? LSBFirst : MSBFirst;
}

bool ValidBitmap(const BitmapView& bitmap) {
    // Four bytes per pixel: width 10 needs a stride of at least 40, so 36 is rejected.
    return bitmap.pixels && bitmap.width > 0 && bitmap.height > 0 &&
           bitmap.stride >= bitmap.width * 4;
}

} // namespace

// ---- Impl helpers -------------------------------------------------------------------------------

X11Window* UiThread::Impl::Find(WindowId window) const {
    const auto it = windows.find(window);
    return it == windows.end() ? nullptr : it->second.get();
}

X11Window* UiThread::Impl::FindX(::Window window) const {
    // An X id whose WindowId has left the windows map gives null as well.
    const auto it = byXid.find(window);
    return it == byXid.end() ? nullptr : Find(it->second);
}

bool UiThread::Impl::WindowManagerPresent() {
    // Probes on the first call and again once 1000 ms have passed: probed at 5000, calls up to
    // 5999 reuse the answer and 6000 probes again.
    const uint64_t now = NowMs();
    if (!m_wm.valid || now - m_wm.checkedAt >= kProbeIntervalMs) {
        m_wm = Cached{display->HasWindowManager(), now, true};
    }
    return m_wm.value;
}

bool UiThread::Impl::CompositorPresent() {
    const uint64_t now = NowMs();
    if (!m_compositor.valid || now - m_compositor.checkedAt >= kProbeIntervalMs) {
        m_compositor = Cached{display->HasCompositor(), now, true};
    }
    return m_compositor.value;
}

void UiThread::Impl::ApplyGeometry(WindowId id, const RECT& rect, bool forceSizeMessage) {
    // The new rectangle is stored before notifying, and the X window is moved or resized only when
    // it changed; forceSizeMessage lets Maximize and Restore report WM_SIZE even when the
    // rectangle stays the same.
    X11Window* window = Find(id);
    if (!window) {
        return;
    }
    const RECT old = window->rect;
    window->rect = rect;
    if (rect != old) {
        window->MoveResize(rect);
    }
    NotifyGeometry(id, old, forceSizeMessage);
}

void UiThread::Impl::NotifyGeometry(WindowId id, const RECT& old, bool forceSizeMessage) {
    // Compares the stored rectangle with old: moving {0, 0, 100, 100} to {10, 0, 110, 100} is
    // moved but not sized, so WM_WINDOWPOSCHANGED carries SWP_NOSIZE and no WM_SIZE follows unless
    // forced.
    X11Window* window = Find(id);
    if (!window) {
        return;
    }
    const RECT now = window->rect;
    const bool moved = now.left != old.left || now.top != old.top;
    const bool sized = RectWidth(now) != RectWidth(old) || RectHeight(now) != RectHeight(old);
    if (!moved && !sized && !forceSizeMessage) {
        return;
    }
    // pos is on the stack; the procedure may read it only during the call.
    WindowPos pos{id,
                  now.left,
                  now.top,
                  RectWidth(now),
                  RectHeight(now),
                  (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE)};
    CallProc(id, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    window = Find(id); // the procedure may have destroyed it
    // The size is the one taken before WM_WINDOWPOSCHANGED; the kind is read from the window as it
    // is afterwards.
    if (window && (sized || forceSizeMessage)) {
        CallProc(id, WM_SIZE, SizeKind(*window), MakeLParam(RectWidth(now), RectHeight(now)));
    }
}

void UiThread::Impl::Activate(X11Window& window) {
    // Iconic windows are left alone; ShowWindow activates them again after a restore.
    if (window.iconic) {
        return;
    }
    X11ErrorTrap trap(dpy); // the window may not be viewable yet
    XRaiseWindow(dpy, window.Xid());
    // Only windows whose Managed() is true, with a window manager running, go this way; the rest
    // get the focus set directly below.
    if (window.Managed() && WindowManagerPresent()) {
        // EWMH: ask the window manager, which sets the focus once the window is mapped.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window.Xid();
        event.xclient.message_type = display->Get(AtomId::NET_ACTIVE_WINDOW);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // from an application
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, display->Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        // Records whether focus is still owed because the window is not mapped yet.
        window.focusOnMap = !window.mapped;
        return;
    }
    // Without a window manager nobody else gives focus; the map request (if any) is already
    // ahead of this one, so the window is viewable when the server gets here.
    XSetInputFocus(dpy, window.Xid(), RevertToParent, CurrentTime);
}

void UiThread::Impl::Minimize(X11Window& window) {
    // visible is set even when already minimised; the iconify and the WM_SIZE happen once per
    // transition.
    window.visible = true;
    if (window.iconic) {
        return;
    }
    window.iconic = true;
    window.Iconify(WindowManagerPresent());
    CallProc(window.id, WM_SIZE, SIZE_MINIMIZED,
             MakeLParam(RectWidth(window.rect), RectHeight(window.rect)));
}

MinMaxInfo UiThread::Impl::QueryMinMax(WindowId id) {
    // Defaults before the procedure may change them: with work area {0, 30, 1920, 1080} the
    // maximised size is 1920 by 1050 at (0, 30), and tracking runs from 1 by 1 to at least 32767
    // each way.
    const RECT work = display->WorkArea();
    const RECT screen = display->ScreenRect();
    MinMaxInfo info;
    info.maxSize = POINT{RectWidth(work), RectHeight(work)};
    info.maxPosition = POINT{work.left, work.top};
    info.minTrackSize = POINT{1, 1};
    info.maxTrackSize =
        POINT{std::max(RectWidth(screen), 32767), std::max(RectHeight(screen), 32767)};
    CallProc(id, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    return info;
}

void UiThread::Impl::Maximize(X11Window& window) {
    const WindowId id = window.id;
    const MinMaxInfo info = QueryMinMax(id);
    // The procedure run by QueryMinMax may destroy the window, so it is found again by id instead
    // of using window.
    X11Window* w = Find(id);
    if (!w) {
        return;
    }
    if (w->iconic) {
        w->iconic = false;
        w->Map(true);
    }
    // restoreRect is saved only on the first maximise, so maximising twice still restores to the
    // size from before both.
    if (!w->zoomed) {
        w->restoreRect = w->rect;
    }
    w->zoomed = true;
    w->visible = true;
    // Forced so WM_SIZE reports SIZE_MAXIMIZED even when the window already fills that rectangle;
    // with the defaults above the rectangle is {0, 30, 1920, 1080}.
    ApplyGeometry(id,
                  RECT{info.maxPosition.x, info.maxPosition.y, info.maxPosition.x + info.maxSize.x,
                       info.maxPosition.y + info.maxSize.y},
                  true);
}

void UiThread::Impl::Restore(X11Window& window) {
    // Coming back from iconic only maps the window and reports its size kind, SIZE_MAXIMIZED if it
    // was zoomed before, keeping the zoom for a later restore to undo; a window neither iconic nor
    // zoomed only becomes visible.
    const WindowId id = window.id;
    window.visible = true;
    if (window.iconic) {
        window.iconic = false;
        window.Map(true);
        CallProc(id, WM_SIZE, SizeKind(window),
                 MakeLParam(RectWidth(window.rect), RectHeight(window.rect)));
        return;
    }
    if (window.zoomed) {
        window.zoomed = false;
        // Forced so SIZE_RESTORED is reported even if restoreRect equals the maximised rectangle.
        ApplyGeometry(id, window.restoreRect, true);
    }
}

::Cursor UiThread::Impl::ShapeCursor(Cursor shape) {
    // Font cursors are made once per shape and shared by all windows of the thread; a value
    // matching no case keeps the arrow glyph.
    const auto it = cursors.find(shape);
    if (it != cursors.end()) {
        return it->second;
    }
    unsigned int glyph = XC_left_ptr;
    switch (shape) {
    case Cursor::Arrow:
        glyph = XC_left_ptr;
        break;
    case Cursor::Hand:
        glyph = XC_hand2;
        break;
    case Cursor::IBeam:
        glyph = XC_xterm;
        break;
    case Cursor::Wait:
        glyph = XC_watch;
        break;
    case Cursor::SizeWE:
        glyph = XC_sb_h_double_arrow;
        break;
    case Cursor::SizeNS:
        glyph = XC_sb_v_double_arrow;
        break;
    case Cursor::SizeNWSE:
        glyph = XC_bottom_right_corner;
        break;
    case Cursor::SizeNESW:
        glyph = XC_bottom_left_corner;
        break;
    case Cursor::SizeAll:
        glyph = XC_fleur;
        break;
    }
    const ::Cursor cursor = XCreateFontCursor(dpy, glyph);
    cursors.emplace(shape, cursor);
    return cursor;
}

// ---- UiThread: windows --------------------------------------------------------------------------

WindowId UiThread::CreateWindow(const WindowOptions& options, IWindowProc* proc) {
    // An empty or inverted rectangle, e.g. right equal to left, creates nothing and returns 0.
    if (RectWidth(options.rect) <= 0 || RectHeight(options.rect) <= 0) {
        return 0;
    }
    // The owner is looked up among this thread's windows only; any other id gives no owner X
    // window.
    const X11Window* owner = m_impl->Find(options.owner);
    X11ErrorTrap trap(m_impl->dpy);
    auto window = std::make_unique<X11Window>(*m_impl->display, options, owner ? owner->Xid() : 0);
    // Sync makes the server report creation errors now; any error returns 0 before the window is
    // registered.
    if (!window->Xid() || trap.Sync() != 0) {
        return 0;
    }
    // With an input method open, each window gets its own input context, and the events the method
    // asks to filter are added to the window's event mask; XGetICValues returns null on success.
    if (m_impl->inputMethod) {
        window->inputContext =
            XCreateIC(m_impl->inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing,
                      XNClientWindow, window->Xid(), XNFocusWindow, window->Xid(), nullptr);
        long imEvents = 0;
        if (window->inputContext &&
            !XGetICValues(window->inputContext, XNFilterEvents, &imEvents, nullptr) && imEvents) {
            XWindowAttributes attributes;
            XGetWindowAttributes(m_impl->dpy, window->Xid(), &attributes);
            XSelectInput(m_impl->dpy, window->Xid(), attributes.your_event_mask | imEvents);
        }
    }
    // Registering ties the id to this thread's queue so posts and sends from other threads can
    // reach it; byXid lets X events find it.
    const WindowId id = WindowRegistry::Add(m_impl->queue);
    window->id = id;
    window->proc = proc;
    m_impl->byXid[window->Xid()] = id;
    m_impl->windows.emplace(id, std::move(window));
    return id;
}

bool UiThread::DestroyWindow(WindowId id) {
    // Returns false for unknown windows and for nested calls made while one is under way, for
    // example from the WM_DESTROY handler.
    X11Window* window = m_impl->Find(id);
    if (!window || window->destroying) {
        return false;
    }
    window->destroying = true;
    if (m_impl->capture == id) {
        ReleaseCapture();
    }
    // WM_DESTROY goes out while the window is still fully registered, so the handler can still use
    // it.
    m_impl->CallProc(id, WM_DESTROY, 0, 0);

    // From here on nothing reaches the window: no posts, sends, timers or hot keys.
    WindowRegistry::Remove(id);
    m_impl->timers.KillAll(id);
    m_impl->hotKeys.UnregisterAll(id);
    // Posts still in the cross-thread queue are moved to the local list first, so those addressed
    // to this window are dropped with the rest.
    m_impl->queue->TakePosts(m_impl->messages);
    m_impl->DropQueued([id](const Message& m) { return m.window == id; });
    if (m_impl->active == id) {
        m_impl->active = 0;
    }
    if (m_impl->lastClick.window == id) {
        m_impl->lastClick = {};
    }
    // If the window has already left the map, teardown stops here without WM_NCDESTROY.
    window = m_impl->Find(id);
    if (!window) {
        return true;
    }
    // The procedure is kept before erase destroys the X11Window; WM_NCDESTROY is the last message
    // and arrives after the id has left every map.
    IWindowProc* proc = window->proc;
    m_impl->byXid.erase(window->Xid());
    m_impl->windows.erase(id);
    // Only an image cursor belongs to the window; shape cursors stay in the shared cache.
    const auto cursor = m_impl->imageCursors.find(id);
    if (cursor != m_impl->imageCursors.end()) {
        XFreeCursor(m_impl->dpy, cursor->second);
        m_impl->imageCursors.erase(cursor);
    }
    XFlush(m_impl->dpy);
    if (proc) {
        proc->WindowProc(id, WM_NCDESTROY, 0, 0);
    }
    return true;
}

bool UiThread::IsWindow(WindowId window) const {
    return m_impl->Find(window) != nullptr;
}

// Returns whether the window was visible before the call, not whether the command succeeded.
bool UiThread::ShowWindow(WindowId id, int command) {
    X11Window* window = m_impl->Find(id);
    if (!window) {
        return false;
    }
    const bool wasVisible = window->visible;
    if (window->startIconic && command != SW_HIDE) {
        // Created minimised: the first show shows it so.
        window->startIconic = false;
        command = SW_SHOWMINIMIZED;
    }
    switch (command) {
    case SW_HIDE:
        // Hiding clears iconic as well, so the next show maps the window normally.
        if (window->visible) {
            window->visible = false;
            window->iconic = false;
            if (m_impl->capture == id) {
                ReleaseCapture();
            }
            window->Unmap();
        }
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        m_impl->Minimize(*window);
        break;
    case SW_MAXIMIZE:
        m_impl->Maximize(*window);
        // Maximize and Restore call the window procedure, which may destroy the window, so it is
        // found again before activating.
        if (X11Window* w = m_impl->Find(id)) {
            m_impl->Activate(*w);
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        // A hidden window is mapped first; Restore then deals with iconic and zoomed state.
        if (!wasVisible) {
            window->Map(true);
        }
        m_impl->Restore(*window);
        if (X11Window* w = m_impl->Find(id)) {
            m_impl->Activate(*w);
        }
        break;
    default: { // SW_SHOW, SW_SHOWNA, SW_SHOWNOACTIVATE and anything else that shows
        const bool activate = command != SW_SHOWNA && command != SW_SHOWNOACTIVATE;
        if (!window->visible) {
            window->visible = true;
            // Pop-ups (menus, drop-downs) float above what is there, whatever has the focus.
            window->Map(activate || !window->Managed());
        }
        if (activate) {
            m_impl->Activate(*window);
        }
        break;
    }
    }
    XFlush(m_impl->dpy);
    return wasVisible;
}

bool UiThread::IsWindowVisible(WindowId id) const {
    const X11Window* window = m_impl->Find(id);
    return window && window->visible;
}

bool UiThread::IsIconic(WindowId id) const {
    const X11Window* window = m_impl->Find(id);
    return window && window->iconic;
}

bool UiThread::IsZoomed(WindowId id) const {
    const X11Window* window = m_impl->Find(id);
    return window && window->zoomed;
}

bool UiThread::SetWindowPos(WindowId id, ZOrder order, WindowId sibling, int32_t x, int32_t y,
                            int32_t cx, int32_t cy, uint32_t flags) {
    X11Window* window = m_impl->Find(id);
    if (!window) {
        return false;
    }
    // Builds on the stored rectangle: {10, 10, 110, 60} with x 50, y 20 and SWP_NOSIZE becomes
    // {50, 20, 150, 70}; sizes below 1 become 1.
    RECT rect = window->rect;
    if (!(flags & SWP_NOMOVE)) {
        rect = RECT{x, y, x + RectWidth(rect), y + RectHeight(rect)};
    }
    if (!(flags & SWP_NOSIZE)) {
        rect.right = rect.left + std::max(cx, 1);
        rect.bottom = rect.top + std::max(cy, 1);
    }
    // Topmost state is changed before restacking; a sibling that is not a window of this thread
    // restacks against 0.
    if (!(flags & SWP_NOZORDER)) {
        if (order == ZOrder::TopMost || order == ZOrder::NoTopMost) {
            window->SetTopMost(order == ZOrder::TopMost, m_impl->WindowManagerPresent());
        }
        const X11Window* after = m_impl->Find(sibling);
        window->Restack(order, after ? after->Xid() : 0);
    }
    m_impl->ApplyGeometry(id, rect, false);
    window = m_impl->Find(id);
    // Activation comes after the geometry messages, which may destroy the window, and only for
    // visible windows.
    if (window && !(flags & SWP_NOACTIVATE) && window->visible) {
        m_impl->Activate(*window);
    }
    XFlush(m_impl->dpy);
    return true;
}

bool UiThread::GetWindowRect(WindowId id, RECT& rect) const {
    const X11Window* window = m_impl->Find(id);
    if (!window) {
        return false;
    }
    rect = window->rect;
    return true;
}

POINT UiThread::ClientToScreen(WindowId id, POINT client) const {
    const X11Window* window = m_impl->Find(id);
    // Client coordinates start at the window's top-left corner with no frame; an unknown id
    // returns the point unchanged.
    return window ? POINT{client.x + window->rect.left, client.y + window->rect.top} : client;
}

POINT UiThread::ScreenToClient(WindowId id, POINT screen) const {
    const X11Window* window = m_impl->Find(id);
    return window ? POINT{screen.x - window->rect.left, screen.y - window->rect.top} : screen;
}

bool UiThread::EnableWindow(WindowId id, bool enable) {
    // Returns the previous state; WM_ENABLE goes out only on a change, and disabling the capturing
    // window releases the capture first.
    X11Window* window = m_impl->Find(id);
    if (!window) {
        return false;
    }
    const bool wasEnabled = window->enabled;
    if (wasEnabled != enable) {
        window->enabled = enable;
        if (!enable && m_impl->capture == id) {
            ReleaseCapture();
        }
        m_impl->CallProc(id, WM_ENABLE, enable ? 1 : 0, 0);
    }
    return wasEnabled;
}

bool UiThread::IsWindowEnabled(WindowId id) const {
    const X11Window* window = m_impl->Find(id);
    return window && window->enabled;
}

bool UiThread::SetWindowTitle(WindowId id, const std::u16string& title) {
    X11Window* window = m_impl->Find(id);
    if (!window) {
        return false;
    }
    window->SetTitle(title);
    return true;
}

bool UiThread::SetWindowIcons(WindowId id, const std::vector<BitmapView>& icons) {
    X11Window* window = m_impl->Find(id);
    // All or nothing: one invalid bitmap rejects the whole list, while an empty list passes.
    if (!window || !std::all_of(icons.begin(), icons.end(), ValidBitmap)) {
        return false;
    }
    window->SetIcons(icons);
    return true;
}

bool UiThread::UpdateLayeredWindow(WindowId id, const BitmapView& bitmap, uint8_t constantAlpha) {
    X11Window* window = m_impl->Find(id);
    if (!window || !ValidBitmap(bitmap)) {
        return false;
    }
    // The bitmap's size wins and the top-left stays: a window at {100, 100, 300, 200} given a 250
    // by 120 bitmap becomes {100, 100, 350, 220}; the geometry messages may destroy it, hence the
    // second lookup.
    if (bitmap.width != RectWidth(window->rect) || bitmap.height != RectHeight(window->rect)) {
        const RECT rect{window->rect.left, window->rect.top, window->rect.left + bitmap.width,
                        window->rect.top + bitmap.height};
        m_impl->ApplyGeometry(id, rect, false);
        window = m_impl->Find(id);
        if (!window) {
            return false;
        }
    }
    window->Present(bitmap, constantAlpha, m_impl->CompositorPresent());
    XFlush(m_impl->dpy);
    return true;
}

bool UiThread::SetForegroundWindow(WindowId id) {
    X11Window* window = m_impl->Find(id);
    if (!window || !window->visible) {
        return false;
    }
    m_impl->Activate(*window);
    XFlush(m_impl->dpy);
    return true;
}

WindowId UiThread::GetActiveWindow() const {
    return m_impl->active;
}

bool UiThread::SetWindowCursor(WindowId id, Cursor cursor) {
    X11Window* window = m_impl->Find(id);
    if (!window) {
        return false;
    }
    // The new shape is defined before the old image cursor is freed, so the window never points at
    // a freed cursor.
    window->DefineCursor(m_impl->ShapeCursor(cursor));
    const auto owned = m_impl->imageCursors.find(id);
    if (owned != m_impl->imageCursors.end()) {
        XFreeCursor(m_impl->dpy, owned->second);
        m_impl->imageCursors.erase(owned);
    }
    XFlush(m_impl->dpy);
    return true;
}

bool UiThread::SetWindowCursorImage(WindowId id, const BitmapView& image, POINT hotSpot) {
    X11Window* window = m_impl->Find(id);
    // Copies the caller's ARGB pixels into a 32-bit pixmap through an XImage that borrows them,
    // then turns the pixmap into a cursor.
    XRenderPictFormat* format = XRenderFindStandardFormat(m_impl->dpy, PictStandardARGB32);
    if (!window || !ValidBitmap(image) || !format) {
        return false;
    }
    ::Display* dpy = m_impl->dpy;
    X11ErrorTrap trap(dpy);
    const Pixmap pixmap = XCreatePixmap(dpy, window->Xid(), static_cast<unsigned>(image.width),
                                        static_cast<unsigned>(image.height), 32);
    XImage* ximage = XCreateImage(dpy, m_impl->display->ArgbVisual(), 32, ZPixmap, 0,
                                  reinterpret_cast<char*>(const_cast<uint8_t*>(image.pixels)),
                                  static_cast<unsigned>(image.width),
                                  static_cast<unsigned>(image.height), 32, image.stride);
    const GC gc = XCreateGC(dpy, pixmap, 0, nullptr);
    if (ximage) {
        ximage->byte_order = HostByteOrder();
        XPutImage(dpy, pixmap, gc, ximage, 0, 0, 0, 0, static_cast<unsigned>(image.width),
                  static_cast<unsigned>(image.height));
        // Nulling data keeps XDestroyImage from freeing the caller's buffer.
        ximage->data = nullptr;
        XDestroyImage(ximage);
    }
    XFreeGC(dpy, gc);
    const Picture picture = XRenderCreatePicture(dpy, pixmap, format, 0, nullptr);
    // The hot spot is clamped into the image: (40, -3) on a 32 by 32 image becomes (31, 0).
    const ::Cursor cursor = XRenderCreateCursor(
        dpy, picture, static_cast<unsigned>(std::clamp(hotSpot.x, 0, image.width - 1)),
        static_cast<unsigned>(std::clamp(hotSpot.y, 0, image.height - 1)));
    XRenderFreePicture(dpy, picture);
    XFreePixmap(dpy, pixmap);
    // Sync flushes the requests and reports any error from the whole upload.
    if (trap.Sync() != 0 || !cursor) {
        return false;
    }
    // The old image cursor is freed only after the new one is defined, and the entry in
    // imageCursors is then replaced.
    window->DefineCursor(cursor);
    const auto owned = m_impl->imageCursors.find(id);
    if (owned != m_impl->imageCursors.end()) {
        XFreeCursor(dpy, owned->second);
    }
    m_impl->imageCursors[id] = cursor;
    return true;
}

} // namespace BrimbleUI::ws
