#pragma once

// The state of one UiThread and the helpers its parts share. The UiThread members are defined in
// one file per concern: MessagePump.cpp (queue, sends, timers), HostWindows.cpp (window
// management and presenting), InputEvents.cpp (X events to messages, capture, focus),
// MoveSizeLoop.cpp (system commands and the move and size loops), UiThread.cpp (the rest).

#include "ui/platform/CrossThreadQueue.h"
#include "ui/platform/TimerSet.h"
#include "ui/platform/WindowSystem.h"
#include "ui/platform/X11Clipboard.h"
#include "ui/platform/X11Display.h"
#include "ui/platform/X11HotKeys.h"
#include "ui/platform/X11MouseHook.h"
#include "ui/platform/X11Window.h"

#include <X11/Xlib.h>

#include <bitset>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace BrimbleUI::ws {

uint64_t NowMs();

class UiThread::Impl {
public:
    explicit Impl(std::unique_ptr<X11Display> x11);
    ~Impl();

    // ---- pump (MessagePump.cpp)
    // Serves sends, takes posts and turns pending X events into messages; true if it served a
    // send.
    bool Fill();
    // The next message (removing it or not); false when there is none right now.
    bool Next(Message& message, bool remove);
    // Blocks until something may have arrived or the timeout passed (negative: none).
    bool WaitForWork(int timeoutMs);
    // Milliseconds until the next timer, capped by limitMs (negative limit: none).
    int TimerWait(int limitMs) const;
    bool ServeSends();
    LRESULT CallProc(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam,
                     bool* delivered = nullptr);
    // Waits for a send this thread made to another one, serving sends made to this thread.
    bool AwaitReply(CrossThreadQueue& target, SendRecord& record, int timeoutMs);
    void Queue(const Message& message);
    // Queues the message of every watched descriptor that is ready and has none queued yet.
    void QueueReadyFds();
    // Removes the queued messages the predicate selects; posted ones go to the discard handler.
    void DropQueued(const std::function<bool(const Message&)>& select);

    // ---- windows (HostWindows.cpp)
    X11Window* Find(WindowId window) const;
    X11Window* FindX(::Window window) const;
    // Stores and applies a new rectangle, then tells the window (WM_WINDOWPOSCHANGED, WM_SIZE).
    void ApplyGeometry(WindowId window, const RECT& rect, bool forceSizeMessage);
    void NotifyGeometry(WindowId window, const RECT& old, bool forceSizeMessage);
    // Tells the window when it was shown or hidden since it was last told (WM_WINDOWPOSCHANGED).
    void NotifyShown(WindowId window);
    // Without a window manager nobody keeps owned windows above their owner: after the owner was
    // raised, its visible owned windows are raised too.
    void RaiseOwned(const X11Window& owner);
    void Activate(X11Window& window);
    void Minimize(X11Window& window);
    void Maximize(X11Window& window);
    void Restore(X11Window& window);
    MinMaxInfo QueryMinMax(WindowId window);
    bool WindowManagerPresent();
    bool CompositorPresent();
    ::Cursor ShapeCursor(Cursor shape);

    // ---- input (InputEvents.cpp)
    void HandleXEvent(XEvent& event);
    void HandlePointer(X11Window& window, XEvent& event);
    void HandleCrossing(X11Window& window, const XCrossingEvent& event);
    void HandleKey(X11Window& window, XKeyEvent& event);
    void HandleFocus(X11Window& window, const XFocusChangeEvent& event);
    void HandleStructure(X11Window& window, const XEvent& event);
    void QueueMouseLeave(X11Window& window); // if the window asked for it
    // The capture ended without ReleaseCapture: the window that had it is told.
    void LoseCapture();

    // ---- system commands (MoveSizeLoop.cpp)
    void RunMoveSizeLoop(WindowId window, int edge);

    std::unique_ptr<X11Display> display;
    ::Display* dpy;
    std::shared_ptr<CrossThreadQueue> queue;
    std::deque<Message> messages;
    TimerSet timers;
    std::map<WindowId, std::unique_ptr<X11Window>> windows;
    std::unordered_map<::Window, WindowId> byXid;
    bool quitPending = false;
    int quitCode = 0;
    std::function<void(const Message&)> discard;
    struct FdWatch {
        int fd;
        short events;
        WindowId window;
        uint32_t message;
        WPARAM wParam;
    };
    std::vector<FdWatch> fdWatches;

    WindowId capture = 0;
    WindowId active = 0;
    uint32_t keyState = 0; // of the last input message taken from the queue
    std::bitset<256> keysDown;
    struct Click {
        WindowId window = 0;
        uint32_t button = 0;
        Time time = 0;
        int x = 0;
        int y = 0;
    } lastClick;
    XIM inputMethod = nullptr;
    // The event number of the keyboard extension's events (its map notices), -1 without it.
    int keyboardEventBase = -1;
    std::map<Cursor, ::Cursor> cursors;
    std::map<WindowId, ::Cursor> imageCursors;
    // While a move or size loop runs, it sees pointer and key events first.
    std::function<bool(const XEvent&)> pointerInterceptor;

    X11Clipboard clipboard;
    X11MouseHook mouseHook;
    X11HotKeys hotKeys;

private:
    struct Cached {
        bool value = false;
        uint64_t checkedAt = 0;
        bool valid = false;
    };
    Cached m_wm;
    Cached m_compositor;
};

} // namespace BrimbleUI::ws
