// The default window procedure: system commands, among them the move and size loops that let
// the user drag a window by a spot the skin declares as caption or border. With a window manager
// that offers _NET_WM_MOVERESIZE the manager runs the loop; otherwise the window follows the
// pointer here, in a nested loop that keeps serving sends, posts and timers.

#include "ui/platform/UiThreadImpl.h"

#include <X11/keysym.h>

#include <algorithm>

namespace BrimbleUI::ws {
namespace {

constexpr unsigned int kLoopPointerMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

enum Edge { Move = 0, Left = 1, Right, Top, TopLeft, TopRight, Bottom, BottomLeft, BottomRight };

// _NET_WM_MOVERESIZE directions, indexed by edge.
constexpr long kNetDirection[] = {8, 7, 3, 1, 0, 2, 5, 6, 4};

Cursor EdgeCursor(int edge) {
    switch (edge) {
    case Left:
    case Right:
        return Cursor::SizeWE;
    case Top:
    case Bottom:
        return Cursor::SizeNS;
    case TopLeft:
    case BottomRight:
        return Cursor::SizeNWSE;
    case TopRight:
    case BottomLeft:
        return Cursor::SizeNESW;
    default:
        return Cursor::SizeAll;
    }
}

// The rectangle after dragging by (dx, dy) from start, within the tracking limits.
RECT DraggedRect(const RECT& start, int edge, int dx, int dy, const MinMaxInfo& limits) {
    if (edge == Move) {
        return RECT{start.left + dx, start.top + dy, start.right + dx, start.bottom + dy};
    }
    RECT r = start;
    const auto clampWidth = [&](int width) {
        return std::clamp(width, limits.minTrackSize.x,
                          std::max(limits.minTrackSize.x, limits.maxTrackSize.x));
    };
    const auto clampHeight = [&](int height) {
        return std::clamp(height, limits.minTrackSize.y,
                          std::max(limits.minTrackSize.y, limits.maxTrackSize.y));
    };
    if (edge == Left || edge == TopLeft || edge == BottomLeft) {
        r.left = start.right - clampWidth(RectWidth(start) - dx);
    }
    if (edge == Right || edge == TopRight || edge == BottomRight) {
        r.right = start.left + clampWidth(RectWidth(start) + dx);
    }
    if (edge == Top || edge == TopLeft || edge == TopRight) {
        r.top = start.bottom - clampHeight(RectHeight(start) - dy);
    }
    if (edge == Bottom || edge == BottomLeft || edge == BottomRight) {
        r.bottom = start.top + clampHeight(RectHeight(start) + dy);
    }
    return r;
}

} // namespace

LRESULT UiThread::DefWindowProc(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        DestroyWindow(window);
        return 0;
    }
    if (message != WM_SYSCOMMAND) {
        return 0;
    }
    const uint32_t command = static_cast<uint32_t>(wParam) & 0xFFF0;
    switch (command) {
    case SC_MOVE:
        m_impl->RunMoveSizeLoop(window, Move);
        break;
    case SC_SIZE: {
        const int edge = static_cast<int>(wParam & 0xF);
        if (edge >= Left && edge <= BottomRight) {
            m_impl->RunMoveSizeLoop(window, edge);
        }
        break;
    }
    case SC_MINIMIZE:
        ShowWindow(window, SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        ShowWindow(window, SW_MAXIMIZE);
        break;
    case SC_RESTORE:
        ShowWindow(window, SW_RESTORE);
        break;
    case SC_CLOSE:
        m_impl->CallProc(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
    return 0;
}

void UiThread::Impl::RunMoveSizeLoop(WindowId id, int edge) {
    X11Window* window = Find(id);
    if (!window || window->iconic || !window->visible) {
        return;
    }
    ::Window root;
    ::Window child;
    int rootX = 0;
    int rootY = 0;
    int winX;
    int winY;
    unsigned int buttons = 0;
    XQueryPointer(dpy, display->Root(), &root, &child, &rootX, &rootY, &winX, &winY, &buttons);
    if (!(buttons & Button1Mask)) {
        return; // the button went up before the loop could start
    }
    if (capture) {
        XUngrabPointer(dpy, CurrentTime);
        LoseCapture();
        window = Find(id);
        if (!window) {
            return;
        }
    }
    if (window->Managed() && WindowManagerPresent() &&
        display->WindowManagerSupports(display->Get(AtomId::NET_WM_MOVERESIZE))) {
        // The window manager runs the loop; it needs the pointer, which our press still holds.
        XUngrabPointer(dpy, CurrentTime);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window->Xid();
        event.xclient.message_type = display->Get(AtomId::NET_WM_MOVERESIZE);
        event.xclient.format = 32;
        event.xclient.data.l[0] = rootX;
        event.xclient.data.l[1] = rootY;
        event.xclient.data.l[2] = kNetDirection[edge];
        event.xclient.data.l[3] = Button1;
        event.xclient.data.l[4] = 1; // from an application
        XSendEvent(dpy, display->Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
        XFlush(dpy);
        return;
    }

    const MinMaxInfo limits = edge == Move ? MinMaxInfo{} : QueryMinMax(id);
    window = Find(id);
    if (!window ||
        XGrabPointer(dpy, window->Xid(), False, kLoopPointerMask, GrabModeAsync, GrabModeAsync,
                     None, ShapeCursor(EdgeCursor(edge)), CurrentTime) != GrabSuccess) {
        return;
    }
    const RECT start = window->rect;
    const POINT origin{rootX, rootY};
    POINT latest = origin;
    bool moved = false;
    bool done = false;
    bool cancelled = false;
    pointerInterceptor = [&](const XEvent& event) {
        switch (event.type) {
        case MotionNotify:
            latest = POINT{event.xmotion.x_root, event.xmotion.y_root};
            moved = true;
            done = !(event.xmotion.state & Button1Mask); // the release went elsewhere
            return true;
        case ButtonRelease:
            if (event.xbutton.button == Button1) {
                latest = POINT{event.xbutton.x_root, event.xbutton.y_root};
                moved = true;
                done = true;
            }
            return true;
        case ButtonPress:
            return true;
        case KeyPress:
            if (XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0) == XK_Escape) {
                cancelled = done = true;
                return true;
            }
            return false;
        default:
            return false;
        }
    };
    while (!done && !quitPending && Find(id)) {
        Fill();
        if (moved) {
            moved = false;
            ApplyGeometry(
                id, DraggedRect(start, edge, latest.x - origin.x, latest.y - origin.y, limits),
                false);
        }
        // Everything else keeps flowing meanwhile, as in any modal loop.
        Message message;
        while (!done && Find(id) && Next(message, true)) {
            if (message.message == WM_QUIT) {
                quitPending = true; // left for the loop that owns the thread
                break;
            }
            CallProc(message.window, message.message, message.wParam, message.lParam);
        }
        if (!done && !quitPending) {
            WaitForWork(TimerWait(-1));
        }
    }
    pointerInterceptor = nullptr;
    XUngrabPointer(dpy, CurrentTime);
    XFlush(dpy);
    if (cancelled) {
        ApplyGeometry(id, start, false);
    } else if (moved) { // the release came in while other messages were being handled
        ApplyGeometry(
            id, DraggedRect(start, edge, latest.x - origin.x, latest.y - origin.y, limits), false);
    }
}

} // namespace BrimbleUI::ws
