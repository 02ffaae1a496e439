#pragma once

// Windows of BrimbleUI: the node interface IWindow, the message filters and the handle class
// CWindow through which a program creates and drives its windows.

#include "BrimbleUI/BrimbleTypes.h"

#include <cstdint>

namespace BrimbleUI {

class IWindow;

class BRIMBLE_API IMessageFilter {
public:
    // Sets `handled` nonzero when it consumed the message; the result is then the message's.
    virtual LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                   int& handled) = 0;

protected:
    virtual ~IMessageFilter() = default;
};

// Sees every message of a thread's loops before it is dispatched (library message numbers).
class BRIMBLE_API ITranslateFilter {
public:
    // Nonzero eats the message.
    virtual int PreTranslate(std::uint32_t message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    virtual ~ITranslateFilter() = default;
};

// SetWindowPos flags of the library (0x01 and 0x02 are the reverse of the system's).
constexpr std::uint32_t UISWP_NOMOVE = 0x01;
constexpr std::uint32_t UISWP_NOSIZE = 0x02;
constexpr std::uint32_t UISWP_NOZORDER = 0x04;
constexpr std::uint32_t UISWP_NOREDRAW = 0x08;
constexpr std::uint32_t UISWP_NOACTIVATE = 0x10;

// A window node. Nodes are windowless: each top-level node is carried by one host window of the
// window system, and a node belongs to the thread that created its top-level node (its UI thread).
//
// Thread rules. Each operation below is one of:
// - carried: callable from any thread; off the UI thread the call is run on the UI thread while
//   the caller waits (the UI thread must be pumping messages), so the node's state is only ever
//   touched there. A node whose host window is gone answers with the empty result.
// - UI thread only: called from another thread it does nothing and returns its empty result; the
//   mistake is logged and fails an assertion in debug builds.
// - any thread: safe anywhere without being carried.
class BRIMBLE_API IWindow {
public:
    // Any thread: on the UI thread the node and its children are destroyed at once; from another
    // thread the destruction is posted to the UI thread and happens when it gets there.
    virtual void Destroy() = 0;
    // Carried. `rect` in the node's client coordinates; null: the whole window.
    virtual int InvalidateRect(const RECT* rect) = 0;
    // Carried.
    virtual int UpdateWindow(unsigned char alpha) = 0;
    // UI thread only: a drawing context on the host's back buffer; ReleaseDC destroys it (any
    // thread, for a context this node gave out).
    virtual HDC GetDC() = 0;
    virtual int ReleaseDC(HDC dc) = 0;
    // Carried.
    virtual std::uint32_t GetStyle() = 0;
    virtual std::uint32_t SetStyle(std::uint32_t style) = 0;
    virtual IWindow* GetParent() = 0;
    virtual IWindow* GetRootWnd() = 0;
    // Carried. Direct children only, exact (case-sensitive) name.
    virtual IWindow* GetChild(const char16_t* name) = 0;
    // UI thread only. insertAfter: a sibling, (IWindow*)-1 to paint first, (IWindow*)1 or -2 to
    // paint last.
    virtual int SetWindowPos(IWindow* insertAfter, int x, int y, int cx, int cy,
                             std::uint32_t flags) = 0;
    // Any thread: the name is fixed when the node is made.
    virtual const char16_t* GetName() = 0;
    // Carried: rectangles and conversions.
    virtual int GetWindowRect(RECT* rect) = 0;
    virtual int GetClientRect(RECT* rect) = 0;
    virtual int ClientToScreen(RECT* rect) = 0;
    virtual int ClientToScreen(POINT* point) = 0;
    virtual int ScreenToClient(RECT* rect) = 0;
    virtual int ScreenToClient(POINT* point) = 0;
    // Carried.
    virtual int ShowWindow(int show, int activate) = 0;
    // UI thread only: runs a modal loop on the UI thread until EndWnd or Destroy.
    virtual std::uint32_t DoModal(IWindow* owner) = 0;
    // Carried.
    virtual int EndWnd(std::uint32_t result) = 0;
    virtual int EnableWindow(int enable) = 0;
    virtual int IsWindowVisible() = 0;
    // Any thread: the message is delivered on the UI thread; SendMessageW waits for its result,
    // PostMessageW queues it and returns at once.
    virtual LRESULT SendMessageW(std::uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
    virtual LRESULT PostMessageW(std::uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
    // UI thread only: the node's own handling, bypassing its owner filter.
    virtual LRESULT DefaultProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) = 0;
    // Carried: focus, capture, translate filters.
    virtual IWindow* GetFocus() = 0;
    virtual IWindow* SetFocus() = 0;
    virtual IWindow* GetCapture() = 0;
    virtual IWindow* SetCapture() = 0;
    virtual int ReleaseCapture() = 0;
    virtual int AddTranslateFilter(ITranslateFilter* filter) = 0;
    virtual void RemoveTranslateFilter(ITranslateFilter* filter) = 0;
    // Carried. Timer ids start at 1000 and are never reused within a host; 0 on failure.
    virtual unsigned SetTimer(unsigned elapseMs) = 0;
    virtual int KillTimer(unsigned id) = 0;
    // Carried. Button presses and releases anywhere outside the node are posted to it.
    virtual int RegisterMouseAction() = 0;
    virtual int UnregisterMouseAction() = 0;
    // Carried.
    virtual int InChildWnd(POINT point) = 0;
    virtual int SetAnimateCursor(HICON cursor) = 0;
    virtual int SetForegroundWindow() = 0;
    virtual int SaveClipBoardBitmapToFile(const char16_t* path) = 0;
    // Hooks the library calls on the UI thread: after the node is made, before it is destroyed.
    virtual void OnCreated() = 0;
    virtual void OnDestroying() = 0;

protected:
    virtual ~IWindow() = default;
};

// Handle of a node. Copying copies the node pointer; destroying the handle leaves the node. The
// handle that creates a node becomes its owner filter and sees each of its messages first (on the
// node's UI thread). Each method forwards to the IWindow operation of the same name and follows
// its thread rule; Create runs on the thread that is to own the window.
class BRIMBLE_API CWindow : public IMessageFilter {
public:
    CWindow() = default;
    CWindow(const CWindow& other) = default;
    CWindow& operator=(const CWindow& other) = default;

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override = 0;
    ~CWindow() override;
    virtual int ChangeSkin(const char16_t* skinFile);

    // Creates the node (a top-level one without parent, which needs a rectangle) and shows it.
    int Create(CWindow* parent, unsigned long style, const char16_t* name, const RECT* rect,
               WndClass cls, IWindow* owner);

    // Destroys the node and clears the handle.
    void Destroy();
    int InvalidateRect(const RECT* rect);
    int UpdateWindow(unsigned char alpha);
    std::uint32_t GetStyle();
    std::uint32_t SetStyle(std::uint32_t style);
    IWindow* GetParent();
    IWindow* GetRootWnd();
    IWindow* GetChild(const char16_t* name);
    int SetWindowPos(IWindow* insertAfter, int x, int y, int cx, int cy, std::uint32_t flags);
    const char16_t* GetName();
    int GetWindowRect(RECT* rect);
    int GetClientRect(RECT* rect);
    int ClientToScreen(RECT* rect);
    int ClientToScreen(POINT* point);
    int ScreenToClient(RECT* rect);
    int ScreenToClient(POINT* point);
    int ShowWindow(int show, int activate);
    std::uint32_t DoModal(IWindow* owner);
    int EndWnd(std::uint32_t result);
    int EnableWindow(int enable);
    int IsWindowVisible();
    LRESULT SendMessageW(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    LRESULT PostMessageW(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    LRESULT DefaultProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    IWindow* GetFocus();
    IWindow* SetFocus();
    IWindow* GetCapture();
    IWindow* SetCapture();
    int ReleaseCapture();
    int AddTranslateFilter(ITranslateFilter* filter);
    void RemoveTranslateFilter(ITranslateFilter* filter);
    unsigned SetTimer(unsigned elapseMs);
    int KillTimer(unsigned id);
    int RegisterMouseAction();
    int UnregisterMouseAction();
    int InChildWnd(POINT point);
    int SetAnimateCursor(HICON cursor);
    int SetForegroundWindow();
    int SaveClipBoardBitmapToFile(const char16_t* path);

    // The node; null before Create and after Destroy.
    IWindow* m_pWnd = nullptr;
};

} // namespace BrimbleUI
