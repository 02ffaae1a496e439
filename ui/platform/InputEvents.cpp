// X events turned into the layer's messages: mouse (with capture, double clicks, wheel and
// leave notifications), keyboard (virtual keys, text through the input method), focus and
// activation, and the structure changes that the window manager makes.

#include "ui/platform/KeyMap.h"
#include "ui/platform/UiThreadImpl.h"
#include "ui/platform/Utf16.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace BrimbleUI::ws {
namespace {

// The same limits, in milliseconds and pixels of root position, are what DoubleClickTime and
// DoubleClickDistance report, so callers see the rule HandlePointer applies.
constexpr uint32_t kDoubleClickTimeMs = 500;
constexpr int32_t kDoubleClickDistance = 4;
// Events the pointer grab in SetCapture asks for, so a captured window still gets motion, buttons
// and crossings while the pointer is outside it.
constexpr unsigned int kCapturePointerMask =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;

// Builds the keyState and wParam bit set from an X state mask; Mod1 is read as Alt. The mask
// describes the state before the event it came with.
uint32_t KeyStateFromX(unsigned int state) {
    uint32_t keys = 0;
    keys |= (state & Button1Mask) ? MK_LBUTTON : 0;
    keys |= (state & Button2Mask) ? MK_MBUTTON : 0;
    keys |= (state & Button3Mask) ? MK_RBUTTON : 0;
    keys |= (state & ShiftMask) ? MK_SHIFT : 0;
    keys |= (state & ControlMask) ? MK_CONTROL : 0;
    keys |= (state & Mod1Mask) ? kAltHeld : 0;
    return keys;
}

// Buttons 4 and up map to 0, which HandlePointer uses to drop wheel and extra buttons before it
// looks for a message.
uint32_t ButtonBit(unsigned int button) {
    switch (button) {
    case Button1:
        return MK_LBUTTON;
    case Button2:
        return MK_MBUTTON;
    case Button3:
        return MK_RBUTTON;
    default:
        return 0;
    }
}

// WM_xBUTTONDOWN for a button; up is +1 and double click +2.
uint32_t ButtonDownMessage(unsigned int button) {
    // Anything but buttons 1 and 2 gives the right button message, but callers only reach it with
    // buttons 1 to 3.
    switch (button) {
    case Button1:
        return WM_LBUTTONDOWN;
    case Button2:
        return WM_MBUTTONDOWN;
    default:
        return WM_RBUTTONDOWN;
    }
}

// Used by HandleKey to fold the key's own change into the modifier state after the event.
uint32_t ModifierKeyBit(uint32_t vk) {
    switch (vk) {
    case VK_SHIFT:
        return MK_SHIFT;
    case VK_CONTROL:
        return MK_CONTROL;
    case VK_MENU:
        return kAltHeld;
    default:
        return 0;
    }
}

// Returns the text a key press produces, as UTF-16. Through an input context, a status of
// XLookupKeySym or XLookupNone gives no text.
std::u16string LookupText(X11Window& window, XKeyEvent& event) {
    KeySym keysym = NoSymbol;
    if (window.inputContext) {
        std::vector<char> buffer(64);
        Status status = 0;
        int length = Xutf8LookupString(window.inputContext, &event, buffer.data(),
                                       static_cast<int>(buffer.size()), &keysym, &status);
        // On overflow Xlib returns the needed byte count, so the buffer grows to that size plus
        // one and the lookup runs once more.
        if (status == XBufferOverflow) {
            buffer.resize(static_cast<size_t>(length) + 1);
            length = Xutf8LookupString(window.inputContext, &event, buffer.data(),
                                       static_cast<int>(buffer.size()), &keysym, &status);
        }
        if ((status == XLookupChars || status == XLookupBoth) && length > 0) {
            return Utf8ToUtf16(std::string_view(buffer.data(), static_cast<size_t>(length)));
        }
        return {};
    }
    // No input method: Latin-1 from Xlib, else the keysym's own code point.
    char latin1[32];
    const int length = XLookupString(&event, latin1, sizeof latin1, &keysym, nullptr);
    if (length > 0) {
        std::u16string text;
        // Latin-1 bytes are the same numbers as their code points, so each byte becomes one UTF-16
        // unit unchanged.
        for (int i = 0; i < length; ++i) {
            text.push_back(static_cast<unsigned char>(latin1[i]));
        }
        return text;
    }
    if ((keysym & 0xFF000000UL) == 0x01000000UL) { // keysyms that are Unicode code points
        const auto cp = static_cast<uint32_t>(keysym & 0x00FFFFFFUL);
        if (cp < 0x10000) {
            return std::u16string(1, static_cast<char16_t>(cp));
        }
        if (cp <= 0x10FFFF) {
            // Code points above the BMP become a surrogate pair: for 0x1F600, 0x1F600 - 0x10000 =
            // 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            return {static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                    static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))};
        }
    }
    return {};
}

} // namespace

// ---- Impl: event translation --------------------------------------------------------------------

void UiThread::Impl::HandleXEvent(XEvent& event) {
    // The order of these filters matters: the mouse hook sees every event first, the input method
    // before any key handling, and window lookups come last, so events for X windows that are not
    // ours still reach clipboard, keyboard mapping and hot keys.
    if (mouseHook.HandleEvent(event)) {
        return;
    }
    if (event.type != GenericEvent && XFilterEvent(&event, None)) {
        return; // the input method took it
    }
    if (clipboard.HandleEvent(event)) {
        return;
    }
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    // XKB notices arrive under the extension's own event number and carry their subtype in
    // xkb_type.
    if (event.type == keyboardEventBase) {
        auto& notice = reinterpret_cast<XkbEvent&>(event);
        if (notice.any.xkb_type == XkbMapNotify || notice.any.xkb_type == XkbNewKeyboardNotify) {
            XkbRefreshKeyboardMapping(&notice.map);
        }
        return;
    }
    // Hot keys are grabbed on the root window, so key presses there go to the matching
    // registration as a queued WM_HOTKEY and never to a window.
    if (event.type == KeyPress && event.xkey.window == display->Root()) {
        if (const auto key = hotKeys.Match(event.xkey)) {
            Message message;
            message.window = key->window;
            message.message = WM_HOTKEY;
            message.wParam = static_cast<WPARAM>(key->id);
            message.lParam = MakeLParam(static_cast<int32_t>(key->modifiers),
                                        static_cast<int32_t>(key->virtualKey));
            message.time = NowMs();
            Queue(message);
        }
        return;
    }
    if (pointerInterceptor && pointerInterceptor(event)) {
        return;
    }
    // Events for X windows this thread does not know are dropped here.
    X11Window* window = FindX(event.xany.window);
    if (!window) {
        return;
    }
    switch (event.type) {
    case MotionNotify:
    case ButtonPress:
    case ButtonRelease:
        HandlePointer(*window, event);
        break;
    case EnterNotify:
    case LeaveNotify:
        HandleCrossing(*window, event.xcrossing);
        break;
    case KeyPress:
    case KeyRelease:
        HandleKey(*window, event.xkey);
        break;
    case FocusIn:
    case FocusOut:
        HandleFocus(*window, event.xfocus);
        break;
    default:
        HandleStructure(*window, event);
        break;
    }
}

void UiThread::Impl::HandlePointer(X11Window& window, XEvent& event) {
    if (event.type == MotionNotify) {
        // Only the latest of a run of moves matters.
        while (XEventsQueued(dpy, QueuedAlready) > 0) {
            XEvent next;
            XPeekEvent(dpy, &next);
            if (next.type != MotionNotify || next.xmotion.window != event.xmotion.window) {
                break;
            }
            XNextEvent(dpy, &event);
        }
    }
    // The enabled check uses the window under the pointer, even when capture sends the message
    // elsewhere.
    if (!window.enabled) {
        return;
    }
    // Motion, press and release share their leading fields.
    const XButtonEvent& e = event.xbutton;
    X11Window* target = capture ? Find(capture) : nullptr;
    if (!target) {
        target = &window;
    }
    // With capture on another window, the point is rebuilt from root coordinates: root (300, 200)
    // with the target's rect at left 100, top 50 gives (200, 150). This relies on rect being in
    // root coordinates, as ConfigureNotify keeps it.
    const POINT point = target == &window
                            ? POINT{e.x, e.y}
                            : POINT{e.x_root - target->rect.left, e.y_root - target->rect.top};
    Message message;
    message.window = target->id;
    message.time = NowMs();
    message.lParam = MakeLParam(point.x, point.y);
    uint32_t keys = KeyStateFromX(e.state);

    if (event.type == MotionNotify) {
        message.message = WM_MOUSEMOVE;
    } else if (e.button == Button4 || e.button == Button5) {
        if (event.type == ButtonRelease) {
            return;
        }
        // The wheel goes by screen point, a notch up being away from the user.
        const int32_t delta = e.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA;
        message.message = WM_MOUSEWHEEL;
        message.lParam = MakeLParam(e.x_root, e.y_root);
        message.keyState = keys;
        // The high word holds the signed delta as 16 bits, so -WHEEL_DELTA is stored as its two's
        // complement; the low word holds the key state.
        message.wParam =
            (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16) | (keys & 0xFFFF);
        Queue(message);
        return;
    } else if (ButtonBit(e.button) == 0) {
        return; // horizontal scrolling, back and forward buttons: no messages for them
    } else if (event.type == ButtonPress) {
        keys |= ButtonBit(e.button);
        // Example: a first press at time 1000 and root (50, 50), then a press of the same button
        // on the same window at 1400 and (53, 48), is within 500 ms and 4 px on each axis, so the
        // second becomes WM_xBUTTONDBLCLK.
        const bool dbl = lastClick.window == target->id && lastClick.button == e.button &&
                         e.time - lastClick.time <= kDoubleClickTimeMs &&
                         std::abs(e.x_root - lastClick.x) <= kDoubleClickDistance &&
                         std::abs(e.y_root - lastClick.y) <= kDoubleClickDistance;
        message.message = ButtonDownMessage(e.button) + (dbl ? 2 : 0);
        // A double click ends the pair: a third press starts a new one.
        lastClick = dbl ? Click{} : Click{target->id, e.button, e.time, e.x_root, e.y_root};
    } else {
        // For a release, X's state still includes the button, so it is cleared here to give the
        // state after the release.
        keys &= ~ButtonBit(e.button);
        message.message = ButtonDownMessage(e.button) + 1;
    }
    message.keyState = keys;
    message.wParam = keys & 0xFFFF;
    Queue(message);
}

void UiThread::Impl::HandleCrossing(X11Window& window, const XCrossingEvent& event) {
    if (event.type == EnterNotify) {
        window.pointerInside = true;
        return;
    }
    // NotifyInferior means the pointer went into a child of this window, so it is still inside.
    if (event.mode == NotifyGrab || event.detail == NotifyInferior) {
        return; // a grab starting is no leaving
    }
    window.pointerInside = false;
    QueueMouseLeave(window);
}

void UiThread::Impl::QueueMouseLeave(X11Window& window) {
    // Leave tracking is one-shot: each notification clears trackLeave, and TrackMouseLeave must be
    // called again for the next one.
    if (!window.trackLeave) {
        return;
    }
    window.trackLeave = false;
    Message message;
    message.window = window.id;
    message.message = WM_MOUSELEAVE;
    message.time = NowMs();
    Queue(message);
}

void UiThread::Impl::HandleKey(X11Window& window, XKeyEvent& event) {
    if (!window.enabled) {
        return;
    }
    const bool press = event.type == KeyPress;
    // Index 0 takes the unshifted keysym, so the virtual key stays the same whatever modifiers are
    // held; the shifted form shows only in the text.
    const uint32_t vk = VirtualKeyFromKeysym(XLookupKeysym(&event, 0));
    std::u16string text = press ? LookupText(window, event) : std::u16string();
    if (vk == VK_DELETE || text == u"\x7f") {
        text.clear(); // Delete is a key, not a character
    }
    // X reports modifiers as they were before this event, so pressing Shift alone gives before
    // without MK_SHIFT and after with it, and releasing it does the opposite.
    const uint32_t before = KeyStateFromX(event.state);
    uint32_t after = before;
    if (const uint32_t bit = ModifierKeyBit(vk)) {
        after = press ? (after | bit) : (after & ~bit);
    }
    if (vk == 0) {
        // Text without a key of ours (an input method's commit): characters only.
        for (char16_t unit : text) {
            Message message;
            message.window = window.id;
            message.message = WM_CHAR;
            message.wParam = unit;
            message.keyState = after;
            message.time = NowMs();
            Queue(message);
        }
        return;
    }
    // keysDown tracks every keycode pressed and not yet released; a second press without a release
    // in between is an auto-repeat and sets bit 30 below.
    const bool wasDown = keysDown.test(event.keycode);
    keysDown.set(event.keycode, press);
    // Alt turns keys into system keys, unless Ctrl is held too (Ctrl+Alt is AltGr).
    const bool system = !(before & MK_CONTROL) && (vk == VK_MENU || (before & kAltHeld));
    Message message;
    message.window = window.id;
    message.message = (press ? WM_KEYDOWN : WM_KEYUP) + (system ? WM_SYSKEYDOWN - WM_KEYDOWN : 0);
    message.wParam = vk;
    // Layout: repeat count 1 in the low bits, the keycode's low byte in bits 16 to 23, Alt in bit
    // 29, previously down (or any release) in bit 30, and release in bit 31.
    uint32_t flags = 1 | ((event.keycode & 0xFFu) << 16);
    flags |= (before & kAltHeld) ? (1u << 29) : 0;
    flags |= (wasDown || !press) ? (1u << 30) : 0;
    flags |= press ? 0 : (1u << 31);
    message.lParam = static_cast<LPARAM>(flags);
    message.keyState = after;
    message.time = NowMs();
    // The text goes with the key message, up to one unit less than the array holds; any units
    // beyond that are queued after it as separate character messages with empty text.
    const size_t inMessage = std::min(text.size(), std::size(message.text) - 1);
    std::copy_n(text.begin(), inMessage, message.text);
    Queue(message);
    for (size_t i = inMessage; i < text.size(); ++i) {
        Message character = message;
        character.message = system ? WM_SYSCHAR : WM_CHAR;
        character.wParam = text[i];
        character.text[0] = 0;
        Queue(character);
    }
}

void UiThread::Impl::HandleFocus(X11Window& window, const XFocusChangeEvent& event) {
    // Only real focus changes of this window itself change the activation.
    if (event.mode == NotifyGrab || event.mode == NotifyUngrab || event.detail == NotifyPointer ||
        event.detail == NotifyInferior) {
        return; // keyboard grabs and focus moving inside the window are no change of activation
    }
    const WindowId id = window.id;
    if (event.type == FocusIn) {
        if (active == id) {
            return;
        }
        const WindowId previous = active;
        active = id;
        // The input context is focused before the window procedure runs, so text typed in response
        // goes through it.
        if (window.inputContext) {
            XSetICFocus(window.inputContext);
        }
        // These go to the window procedure at once through CallProc rather than the queue;
        // activation comes before focus when gaining, and focus is lost before deactivation.
        CallProc(id, WM_ACTIVATE, WA_ACTIVE, static_cast<LPARAM>(previous));
        CallProc(id, WM_SETFOCUS, static_cast<WPARAM>(previous), 0);
        return;
    }
    if (active != id) {
        return;
    }
    active = 0;
    // Keys released while focus was elsewhere send no KeyRelease here, so the set is cleared to
    // keep the next press from looking like an auto-repeat.
    keysDown.reset();
    if (window.inputContext) {
        XUnsetICFocus(window.inputContext);
    }
    CallProc(id, WM_KILLFOCUS, 0, 0);
    CallProc(id, WM_ACTIVATE, WA_INACTIVE, 0);
}

void UiThread::Impl::HandleStructure(X11Window& window, const XEvent& event) {
    const WindowId id = window.id;
    switch (event.type) {
    case ConfigureNotify: {
        // Windows we place ourselves are where we put them; only a window manager moves others.
        if (!window.Managed() || !WindowManagerPresent()) {
            return;
        }
        const XConfigureEvent& e = event.xconfigure;
        int x = e.x;
        int y = e.y;
        // Synthetic ConfigureNotify events from a window manager already carry root coordinates,
        // so only real ones are translated, from the window's own origin to the root.
        if (!e.send_event) { // real events are relative to the window manager's frame
            ::Window child;
            XTranslateCoordinates(dpy, window.Xid(), display->Root(), 0, 0, &x, &y, &child);
        }
        const RECT old = window.rect;
        window.rect = RECT{x, y, x + e.width, y + e.height};
        // The geometry change is reported against the previous rect so listeners can tell whether
        // position, size or both changed.
        NotifyGeometry(id, old, false);
        return;
    }
    case MapNotify:
        window.mapped = true;
        // A map while iconic is the window manager restoring it, so WM_SIZE reports maximized or
        // restored from zoomed, with the stored size.
        if (window.iconic) { // the window manager brought it back
            window.iconic = false;
            CallProc(id, WM_SIZE, window.zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED,
                     MakeLParam(RectWidth(window.rect), RectHeight(window.rect)));
            NotifyShown(id);
        } else if (window.focusOnMap) {
            Activate(window);
        }
        return;
    case UnmapNotify:
        window.mapped = false;
        if (capture == id) {
            LoseCapture(); // the server ended the grab
        }
        // Without a window manager every unmap is our own, and may arrive after the window was
        // shown again: it is no iconifying.
        if (X11Window* w = Find(id);
            w && w->visible && !w->iconic && w->Managed() && WindowManagerPresent()) {
            w->iconic = true; // iconified by the window manager
            CallProc(id, WM_SIZE, SIZE_MINIMIZED,
                     MakeLParam(RectWidth(w->rect), RectHeight(w->rect)));
            NotifyShown(id);
        }
        return;
    case ClientMessage: {
        const XClientMessageEvent& e = event.xclient;
        // Only WM_PROTOCOLS messages with 32-bit data are handled; data.l[0] names the protocol.
        if (e.message_type != display->Get(AtomId::WM_PROTOCOLS) || e.format != 32) {
            return;
        }
        const Atom protocol = static_cast<Atom>(e.data.l[0]);
        if (protocol == display->Get(AtomId::WM_DELETE_WINDOW)) {
            CallProc(id, WM_CLOSE, 0, 0);
        } else if (protocol == display->Get(AtomId::NET_WM_PING)) {
            // A ping is answered, as EWMH asks, by sending the same message back to the root
            // window with its window field set to the root.
            XEvent reply = event;
            reply.xclient.window = display->Root();
            XSendEvent(dpy, display->Root(), False,
                       SubstructureNotifyMask | SubstructureRedirectMask, &reply);
        }
        return;
    }
    default:
        return;
    }
}

void UiThread::Impl::LoseCapture() {
    // Capture is cleared before the window procedure runs, so a GetCapture call from inside
    // WM_CAPTURECHANGED already sees none.
    const WindowId previous = capture;
    capture = 0;
    if (previous) {
        CallProc(previous, WM_CAPTURECHANGED, 0, 0);
    }
}

// ---- UiThread: mouse and keyboard ---------------------------------------------------------------

WindowId UiThread::SetCapture(WindowId id) {
    X11Window* window = m_impl->Find(id);
    // An unknown window leaves the capture unchanged and returns 0.
    if (!window) {
        return 0;
    }
    const WindowId previous = m_impl->capture;
    // A window that cannot be grabbed (not viewable) still gets the messages of this thread's
    // other windows: the capture is also kept logically.
    XGrabPointer(m_impl->dpy, window->Xid(), False, kCapturePointerMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
    m_impl->capture = id;
    // The window that loses capture learns the new owner's id in lParam; capturing the same window
    // again sends nothing.
    if (previous && previous != id) {
        m_impl->CallProc(previous, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(id));
    }
    return previous;
}

WindowId UiThread::GetCapture() const {
    return m_impl->capture;
}

bool UiThread::ReleaseCapture() {
    // Always returns true; WM_CAPTURECHANGED is sent only if some window held capture.
    XUngrabPointer(m_impl->dpy, CurrentTime);
    // Input that comes after the release must not still go to the old capture window.
    XSync(m_impl->dpy, False);
    m_impl->LoseCapture();
    return true;
}

bool UiThread::TrackMouseLeave(WindowId id) {
    X11Window* window = m_impl->Find(id);
    if (!window) {
        return false;
    }
    window->trackLeave = true;
    // A window the pointer has already left gets WM_MOUSELEAVE queued at once, which also ends the
    // tracking.
    if (!window->pointerInside) {
        m_impl->QueueMouseLeave(*window); // already outside: the notification comes at once
    }
    return true;
}

POINT UiThread::GetCursorPos() const {
    ::Window root;
    ::Window child;
    int rootX = 0;
    int rootY = 0;
    int x;
    int y;
    unsigned int mask;
    // The result is in root coordinates; rootX and rootY start at 0 so a failed query still
    // returns a defined point.
    XQueryPointer(m_impl->dpy, m_impl->display->Root(), &root, &child, &rootX, &rootY, &x, &y,
                  &mask);
    return POINT{rootX, rootY};
}

bool UiThread::IsKeyDown(uint32_t virtualKey) const {
    // Mouse buttons and modifiers come from the cached keyState; other keys are asked of the
    // server.
    switch (virtualKey) {
    case VK_LBUTTON:
        return m_impl->keyState & MK_LBUTTON;
    case VK_RBUTTON:
        return m_impl->keyState & MK_RBUTTON;
    case VK_MBUTTON:
        return m_impl->keyState & MK_MBUTTON;
    case VK_SHIFT:
        return m_impl->keyState & MK_SHIFT;
    case VK_CONTROL:
        return m_impl->keyState & MK_CONTROL;
    case VK_MENU:
        return m_impl->keyState & kAltHeld;
    default:
        break;
    }
    const unsigned long keysym = KeysymFromVirtualKey(virtualKey);
    const KeyCode keycode = keysym ? XKeysymToKeycode(m_impl->dpy, keysym) : 0;
    if (!keycode) {
        return false;
    }
    char keys[32];
    XQueryKeymap(m_impl->dpy, keys);
    // XQueryKeymap fills 32 bytes, one bit per keycode: keycode 38 is byte 4, bit 6.
    return (keys[keycode / 8] >> (keycode % 8)) & 1;
}

uint32_t UiThread::DoubleClickTime() const {
    return kDoubleClickTimeMs;
}

int32_t UiThread::DoubleClickDistance() const {
    return kDoubleClickDistance;
}

bool UiThread::InstallMouseHook(IMouseHook* hook) {
    return m_impl->mouseHook.Install(hook);
}

void UiThread::RemoveMouseHook() {
    m_impl->mouseHook.Remove();
}

bool UiThread::RegisterHotKey(WindowId window, int id, uint32_t modifiers, uint32_t virtualKey) {
    // A hot key can only be registered for a known window, but unregistering does not check that
    // the window still exists.
    return m_impl->Find(window) && m_impl->hotKeys.Register(window, id, modifiers, virtualKey);
}

bool UiThread::UnregisterHotKey(WindowId window, int id) {
    return m_impl->hotKeys.Unregister(window, id);
}

} // namespace BrimbleUI::ws
