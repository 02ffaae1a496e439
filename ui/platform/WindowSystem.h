#pragma once

// The window system under the skin UI library: per-pixel-alpha top-level windows, one message
// queue per UI thread with timers and cross-thread sends, mouse and keyboard input in the
// library's message vocabulary (SystemMessages.h), capture, move and size loops, a global mouse
// hook, the clipboard and a global hot key. The library above sees only this header, Types.h,
// SystemMessages.h and Utf16.h; the X11 backend stays behind it.
//
// Threading model. A thread that creates windows owns a UiThread (one per thread at most). Every
// UiThread member must be called on that thread, except CancelPendingSends. Windows belong to the
// UiThread that created them; their procedures run on that thread only. Other threads reach a
// window only through the free functions PostMessage and SendMessage (thread-safe; a window id
// stays valid to pass around, and calls on a dead id fail cleanly).
//
// Pumping. GetMessage, PeekMessage, WaitMessage and the layer's own modal loops (move and size
// loops) all serve pending cross-thread sends first, so a thread blocked in SendMessage to this
// thread is answered whichever loop the UI thread is in. A UI thread that itself waits in
// SendMessage for another thread keeps serving sends made to it and answering clipboard requests
// (input meanwhile is queued, not dispatched), so two UI threads sending to each other, or one
// reading the clipboard that the other owns, do not deadlock.

#include "ui/platform/SystemMessages.h"
#include "ui/platform/Types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace BrimbleUI::ws {

// A window's message handler. Runs on the window's UI thread, for sent messages and for queued
// messages passed to DispatchMessage; unhandled messages should go to UiThread::DefWindowProc.
// WM_NCDESTROY is the last call for a window: the handler may delete itself there.
class IWindowProc {
public:
    virtual LRESULT WindowProc(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    virtual ~IWindowProc() = default;
};

enum class WindowKind {
    Normal, // managed by the window manager, listed in the taskbar; no decorations: the skin
            // draws its own frame
    Tool,   // managed, not listed in the taskbar or pager
    Popup,  // not managed (override-redirect): menus, tooltips, drop-down lists; placed exactly
            // where asked, never decorated, shown above the windows already there
};

struct WindowOptions {
    RECT rect; // screen rectangle; width and height at least 1
    WindowKind kind = WindowKind::Normal;
    bool topMost = false;   // kept above normal windows
    bool minimized = false; // the first ShowWindow shows it iconified
    WindowId owner = 0;     // kept above its owner (transient for it); 0 for none
    std::u16string title;   // for the taskbar and window lists
};

// lParam of WM_WINDOWPOSCHANGED, valid during the call. flags holds SWP_NOMOVE when the position
// did not change and SWP_NOSIZE when the size did not.
struct WindowPos {
    WindowId window = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t cx = 0;
    int32_t cy = 0;
    uint32_t flags = 0;
};

// lParam of WM_GETMINMAXINFO, sent before maximising and when a size loop starts. The layer fills
// in its defaults (the work area; no minimum); the procedure may change them.
struct MinMaxInfo {
    POINT maxSize;      // size of a maximised window
    POINT maxPosition;  // position of a maximised window
    POINT minTrackSize; // smallest size a size loop allows
    POINT maxTrackSize; // largest size a size loop allows
};

// Stacking for SetWindowPos. After places the window directly below the sibling window given.
enum class ZOrder { Keep, Top, Bottom, TopMost, NoTopMost, After };

enum class Cursor { Arrow, Hand, IBeam, Wait, SizeWE, SizeNS, SizeNWSE, SizeNESW, SizeAll };

// The global mouse hook: told of every left or right button press and release anywhere on the
// screen, on any client's window (this thread's own included), while it is installed. Called
// from this thread's pumps, outside any window procedure.
class IMouseHook {
public:
    // message: WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN or WM_RBUTTONUP. The server does not
    // tell where a button event happened to this kind of listener: the point is where the pointer
    // is when the pump reads the event (the same spot unless the pointer moved meanwhile).
    virtual void OnGlobalMouseButton(uint32_t message, POINT screenPoint) = 0;

protected:
    virtual ~IMouseHook() = default;
};

class UiThread {
public:
    // Connects to the display (nullptr: $DISPLAY) for the calling thread. Null when the display
    // cannot be opened or the thread already has a UiThread.
    static std::unique_ptr<UiThread> Create(const char* displayName = nullptr);
    // The calling thread's UiThread, or null.
    static UiThread* Current();

    // Must run on the owning thread. Windows still alive are destroyed without calling their
    // procedures (WM_DESTROY is not sent); queued messages still carrying posted data go to the
    // discard handler; pending sends from other threads fail.
    ~UiThread();
    UiThread(const UiThread&) = delete;
    UiThread& operator=(const UiThread&) = delete;

    // ---- message loop -------------------------------------------------------------------------
    // Waits for the next message and removes it. False when it is WM_QUIT (msg is filled in,
    // wParam = exit code). Order: sends are served, then posted and input messages in arrival
    // order, then WM_QUIT once the queue is empty, then due timers (earliest due first).
    bool GetMessage(Message& msg);
    // As GetMessage without waiting; false when nothing is there. With remove false the message
    // stays queued (a later GetMessage returns the same message).
    bool PeekMessage(Message& msg, bool remove);
    // Waits until a message is available, a send was served or the timeout passed (milliseconds,
    // negative = no limit). True unless the timeout passed.
    bool WaitMessage(int timeoutMs);
    // For a WM_KEYDOWN / WM_SYSKEYDOWN carrying text: queues WM_CHAR / WM_SYSCHAR (one per UTF-16
    // unit) at the front of the queue. True when it queued anything. Messages a translate filter
    // ate are simply not passed here.
    bool TranslateMessage(const Message& msg);
    // Calls the procedure of msg.window; 0 when the window is gone. A WM_TIMER whose timer was
    // killed meanwhile is dropped.
    LRESULT DispatchMessage(const Message& msg);
    // Queues WM_QUIT for this thread's loop.
    void PostQuitMessage(int exitCode);
    // The default handling: WM_SYSCOMMAND runs the move loop (SC_MOVE), the size loop (SC_SIZE +
    // edge), minimise, maximise, restore, or posts WM_CLOSE (SC_CLOSE); WM_CLOSE destroys the
    // window. Everything else: 0.
    LRESULT DefWindowProc(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam);
    // Receives posted messages that can no longer be delivered (their window was destroyed, or
    // this UiThread ends), so that data they carry can be released. Runs on this thread.
    void SetDiscardHandler(std::function<void(const Message&)> handler);
    // Any thread: every SendMessage now waiting on this thread returns without a result
    // (delivered = false, result 0), and later sends to it fail at once. For shutdown, so that no
    // sender hangs on a UI thread that stops pumping.
    void CancelPendingSends();

    // ---- windows ------------------------------------------------------------------------------
    // Creates a hidden window on a 32-bit ARGB visual. Until its first UpdateLayeredWindow it
    // shows nothing and takes no clicks. 0 on failure.
    WindowId CreateWindow(const WindowOptions& options, IWindowProc* proc);
    // Sends WM_DESTROY then WM_NCDESTROY, releases capture, timers, hot keys and queued messages
    // of the window (posted ones go to the discard handler). May be called from the window's own
    // procedure. False for an unknown id.
    bool DestroyWindow(WindowId window);
    bool IsWindow(WindowId window) const;
    // SW_* command. Showing activates unless the command is SW_SHOWNOACTIVATE or SW_SHOWNA.
    // SW_MINIMIZE / SW_SHOWMINIMIZED iconify (WM_SIZE SIZE_MINIMIZED), SW_MAXIMIZE maximises to
    // WM_GETMINMAXINFO's size and position (WM_SIZE SIZE_MAXIMIZED), SW_RESTORE brings back the
    // size before maximising. Result: whether the window was visible before.
    bool ShowWindow(WindowId window, int command);
    bool IsWindowVisible(WindowId window) const; // mapped or iconified by this program
    bool IsIconic(WindowId window) const;
    bool IsZoomed(WindowId window) const;
    // Moves, sizes and restacks (SWP_* flags). Sends WM_WINDOWPOSCHANGED and, when the size
    // changed, WM_SIZE before it returns. Changes the window manager makes later arrive the same
    // way, from the pump.
    bool SetWindowPos(WindowId window, ZOrder order, WindowId sibling, int32_t x, int32_t y,
                      int32_t cx, int32_t cy, uint32_t flags);
    // The window's screen rectangle (there is no non-client area: the client rectangle is
    // (0, 0, width, height)).
    bool GetWindowRect(WindowId window, RECT& rect) const;
    POINT ClientToScreen(WindowId window, POINT client) const;
    POINT ScreenToClient(WindowId window, POINT screen) const;
    // A disabled window gets no mouse or keyboard messages. Sends WM_ENABLE on a change. Result:
    // whether it was enabled before.
    bool EnableWindow(WindowId window, bool enable);
    bool IsWindowEnabled(WindowId window) const;
    bool SetWindowTitle(WindowId window, const std::u16string& title);
    // Window icons for the taskbar and window lists; each image premultiplied ARGB32.
    bool SetWindowIcons(WindowId window, const std::vector<BitmapView>& icons);
    // Shows the premultiplied pixels, multiplied by constantAlpha/255, as the window's content;
    // the window keeps them until the next call (there is no WM_PAINT). Pixels with alpha 0 let
    // the mouse through to whatever lies below. The window is resized to the bitmap's size when
    // they differ.
    bool UpdateLayeredWindow(WindowId window, const BitmapView& bitmap, uint8_t constantAlpha);
    // Raises the window and gives it the keyboard focus (through the window manager when there
    // is one). WM_ACTIVATE / WM_SETFOCUS follow from the pump.
    bool SetForegroundWindow(WindowId window);
    // This thread's window that has the keyboard focus, or 0.
    WindowId GetActiveWindow() const;
    // The cursor shown while the pointer is over the window (default Arrow).
    bool SetWindowCursor(WindowId window, Cursor cursor);
    // A cursor made from a premultiplied ARGB32 image with its hot spot; false if the display
    // cannot do colour cursors.
    bool SetWindowCursorImage(WindowId window, const BitmapView& image, POINT hotSpot);

    // ---- mouse and keyboard state -------------------------------------------------------------
    // All mouse messages go to the capture window, with points in its client coordinates,
    // until ReleaseCapture or another SetCapture; the window that loses the capture gets
    // WM_CAPTURECHANGED (lParam = the new capture window or 0). Result: the previous capture
    // window of this thread, or 0.
    WindowId SetCapture(WindowId window);
    WindowId GetCapture() const;
    bool ReleaseCapture();
    // Asks for one WM_MOUSELEAVE when the pointer leaves the window (at once if it is outside).
    bool TrackMouseLeave(WindowId window);
    POINT GetCursorPos() const;
    // Whether a key or mouse button (VK_*) was down when the message being handled was generated
    // (Shift, Control, Alt and the three buttons; for other keys, the key's current state).
    bool IsKeyDown(uint32_t virtualKey) const;
    // Double clicks: the second press of the same button on the same window within this time
    // (milliseconds) and distance (pixels each way) arrives as WM_xBUTTONDBLCLK.
    uint32_t DoubleClickTime() const;
    int32_t DoubleClickDistance() const;
    // Installs the global mouse hook (one per thread; replaces an earlier one). False when the
    // display has no XInput 2.
    bool InstallMouseHook(IMouseHook* hook);
    void RemoveMouseHook();

    // ---- timers -------------------------------------------------------------------------------
    // WM_TIMER (wParam = id) to the window every elapse milliseconds (minimum 1). Setting an id
    // the window already has restarts it. Timers are low priority: they fire when the queue is
    // empty, at most one pending message per timer.
    bool SetTimer(WindowId window, uintptr_t id, uint32_t elapseMs);
    // Stops the timer and removes its pending WM_TIMER. False when no such timer.
    bool KillTimer(WindowId window, uintptr_t id);

    // ---- clipboard ----------------------------------------------------------------------------
    // Takes the clipboard with this text (served to other programs as UTF-8 and Latin-1 text
    // while this UiThread lives and pumps).
    bool SetClipboardText(const std::u16string& text);
    // The clipboard's text (from this thread directly, or asked from its owner, waiting at most
    // timeoutMs). Nothing when the clipboard is empty, holds no text or the owner does not answer.
    std::optional<std::u16string> GetClipboardText(int timeoutMs = 1000);
    // The clipboard's content in a given format (a MIME type such as "image/png" or "image/bmp").
    std::optional<std::vector<uint8_t>> GetClipboardData(const std::string& format,
                                                         int timeoutMs = 1000);

    // ---- hot keys -----------------------------------------------------------------------------
    // A key combination (MOD_* | virtual key) that posts WM_HOTKEY (wParam = id) to the window
    // whichever window has the focus. False when another program holds the combination.
    bool RegisterHotKey(WindowId window, int id, uint32_t modifiers, uint32_t virtualKey);
    bool UnregisterHotKey(WindowId window, int id);

    // ---- screen -------------------------------------------------------------------------------
    RECT ScreenRect() const;
    // The screen less panels and docks (the window manager's work area; the whole screen when
    // there is none).
    RECT WorkArea() const;
    // True when a window manager runs (move and size loops then go through it).
    bool HasWindowManager() const;

    class Impl;

private:
    explicit UiThread(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

// ---- any thread ---------------------------------------------------------------------------------

// Queues a message for the window. False when the window no longer exists or its thread stopped
// taking messages; the caller then still owns whatever the parameters point to.
bool PostMessage(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam);

// Calls the window's procedure on its UI thread and returns its result. From the window's own
// thread this is a direct call; from another thread the caller blocks until that thread's pump
// has served it. Returns 0 with delivered = false when the window is gone, its UiThread ended or
// cancelled pending sends, or (timeoutMs >= 0) the timeout passed before the call started.
LRESULT SendMessage(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam,
                    bool* delivered = nullptr, int timeoutMs = -1);

} // namespace BrimbleUI::ws
