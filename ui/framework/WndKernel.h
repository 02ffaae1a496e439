#pragma once

#include "BrimbleUI/BrimbleLayout.h"
#include "BrimbleUI/BrimbleResources.h"
#include "BrimbleUI/BrimbleWindow.h"

#include "ui/framework/HostMessages.h"
#include "ui/platform/WindowSystem.h"
#include "ui/resources/SkinRef.h"

#include <atomic>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace BrimbleUI {

class CFrameWnd;

// A window node: the plain node of the tree and the base of every control. A node lives on the
// thread of its host; other threads reach it through SendMessageW and PostMessageW, and the
// operations that IWindow marks as carried are run on that thread for them (RunOnUi).
//
// The operations are defined in three files: WndKernel.cpp (references, delivery, the default
// handling, state, focus, timers), WndKernelGeometry.cpp (coordinates, placement, invalidation)
// and WndKernelLifetime.cpp (modal loop and destruction).
class CWndKernel : public IWindow, public IMessageFilter {
public:
    explicit CWndKernel(WndClass cls = UIWC_WINDOW) : m_classId(cls) {}
    CWndKernel(const CWndKernel&) = delete;
    CWndKernel& operator=(const CWndKernel&) = delete;

    // IWindow
    void Destroy() override;
    int InvalidateRect(const RECT* rect) override;
    int UpdateWindow(unsigned char alpha) override;
    HDC GetDC() override;
    int ReleaseDC(HDC dc) override;
    std::uint32_t GetStyle() override;
    std::uint32_t SetStyle(std::uint32_t style) override;
    IWindow* GetParent() override;
    IWindow* GetRootWnd() override;
    IWindow* GetChild(const char16_t* name) override;
    int SetWindowPos(IWindow* insertAfter, int x, int y, int cx, int cy,
                     std::uint32_t flags) override;
    const char16_t* GetName() override { return m_name.c_str(); }
    int GetWindowRect(RECT* rect) override;
    int GetClientRect(RECT* rect) override;
    int ClientToScreen(RECT* rect) override;
    int ClientToScreen(POINT* point) override;
    int ScreenToClient(RECT* rect) override;
    int ScreenToClient(POINT* point) override;
    int ShowWindow(int show, int activate) override;
    std::uint32_t DoModal(IWindow* owner) override;
    int EndWnd(std::uint32_t result) override;
    int EnableWindow(int enable) override;
    int IsWindowVisible() override;
    LRESULT SendMessageW(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;
    LRESULT PostMessageW(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefaultProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;
    IWindow* GetFocus() override;
    IWindow* SetFocus() override;
    IWindow* GetCapture() override;
    IWindow* SetCapture() override;
    int ReleaseCapture() override;
    int AddTranslateFilter(ITranslateFilter* filter) override;
    void RemoveTranslateFilter(ITranslateFilter* filter) override;
    unsigned SetTimer(unsigned elapseMs) override;
    int KillTimer(unsigned id) override;
    int RegisterMouseAction() override;
    int UnregisterMouseAction() override;
    int InChildWnd(POINT point) override;
    int SetAnimateCursor(HICON cursor) override;
    int SetForegroundWindow() override;
    int SaveClipBoardBitmapToFile(const char16_t* path) override;
    void OnCreated() override {}
    void OnDestroying() override {}

    // The node's own handling of a message (the default of every node).
    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

    // ---- used by the kernel, the host and the controls (UI thread) -----------------------------
    void AddRef();
    void Release();
    // Attaches a new node (step of CreateWnd); `parent` null for a root.
    void Attach(CFrameWnd* host, CWndKernel* parent, IMessageFilter* ownerFilter,
                const char16_t* name, std::uint32_t style, const RECT& rect);
    // Owner filter first, then the node itself unless the filter handled it; the node is kept
    // alive meanwhile and a node destroyed by its filter is not called. `handled` may be null.
    LRESULT Deliver(std::uint32_t message, WPARAM wParam, LPARAM lParam, int* handled = nullptr);

    CFrameWnd* Host() const { return m_host; }
    // The WndClass the node was made as (UIWC_WINDOW for plain nodes).
    std::uint32_t ClassId() const { return m_classId; }
    CWndKernel* Parent() const { return m_parent; }
    const std::vector<CWndKernel*>& Children() const { return m_children; }
    const RECT& Rect() const { return m_rect; }
    void SetRect(const RECT& rect) { m_rect = rect; }
    const MarginInfo& Margins() const { return m_margins; }
    bool IsModal() const { return m_modal; }
    bool IsEnabled() const { return m_enabled != 0; }
    bool IsVisible() const { return m_visible != 0; }
    std::uint32_t Style() const { return m_style; }
    const std::u16string& Name() const { return m_name; }
    const std::u16string& Text() const { return m_text; }
    IRange* Range() const { return m_range.Get(); }
    IBackground* Background() const { return m_background.Get(); }
    IWindow* CompositeOwner() const { return m_compositeOwner; }
    void SetCompositeOwner(IWindow* owner) { m_compositeOwner = owner; }
    int MinWidth() const { return m_minWidth; }
    int MinHeight() const { return m_minHeight; }
    // The client rectangle in the node's own coordinates (UI thread).
    RECT ClientRect() const {
        return RECT{0, 0, RectWidth(m_rect) - m_margins.left - m_margins.right,
                    RectHeight(m_rect) - m_margins.top - m_margins.bottom};
    }
    // The client rectangle's origin in the host's client coordinates.
    POINT ClientOriginInHost() const;
    // The pointer shown over the host while this node has the mouse.
    void SetCursor(ws::Cursor cursor);
    bool IsUiThread() const { return std::this_thread::get_id() == m_uiThread; }

protected:
    ~CWndKernel() override;

    // Stores the text the node shows (UIM_SETTEXT of controls that do more with it).
    void SetTextValue(const char16_t* text) { m_text = text != nullptr ? text : u""; }
    // Sends a notification to the parent (nothing without one). False when the node was
    // destroyed meanwhile by whoever handled it: the caller then leaves its state alone. Only
    // while the node is being delivered a message, which keeps it alive.
    bool NotifyParent(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    // Its name as a notification's lParam.
    LPARAM NameParam() const { return reinterpret_cast<LPARAM>(m_name.c_str()); }

    // Runs `call` on the node's UI thread and returns its result: at once on that thread, else
    // through the host window while the caller waits (the default value when the host is gone).
    template <typename Call> auto RunOnUi(Call&& call) -> decltype(call());
    // True on the node's UI thread. Elsewhere the call of `operation` is the caller's mistake: it
    // is logged, fails an assertion in debug builds, and the operation does nothing.
    bool RequireUiThread(const char* operation) const;

private:
    void LayOutChildren(WPARAM wParam, LPARAM lParam);
    // After the root of `host` was destroyed: closes the host window (and, for the thread's main
    // window, every other window of the thread).
    static void CloseHost(CFrameWnd* host);
    POINT ClientOriginInParent() const;
    void ReleaseResources();

    const std::uint32_t m_classId;
    CFrameWnd* m_host = nullptr;
    CWndKernel* m_parent = nullptr;
    std::uint32_t m_style = 0;
    IMessageFilter* m_ownerFilter = nullptr;
    std::vector<CWndKernel*> m_children;
    std::u16string m_name;
    RECT m_rect{};
    MarginInfo m_margins{0, 0, 0, 0};
    bool m_modal = false;
    int m_visible = 0;
    int m_enabled = 1;
    SkinRef<IRange> m_range;
    std::u16string m_text;
    SkinRef<IBackground> m_background;
    IWindow* m_compositeOwner = nullptr;
    bool m_endModal = false;
    std::uint32_t m_modalResult = 0;
    int m_minWidth = 0;
    int m_minHeight = 0;

    std::atomic<int> m_refs{1};
    std::thread::id m_uiThread;
    // Read by other threads to reach the host window; 0 once the node is detached.
    std::atomic<ws::WindowId> m_hostWindow{0};
};

template <typename Call> auto CWndKernel::RunOnUi(Call&& call) -> decltype(call()) {
    using Result = decltype(call());
    if (IsUiThread()) {
        return call();
    }
    AddRef();
    if constexpr (std::is_void_v<Result>) {
        UiCall run = [&] { call(); };
        ws::SendMessage(m_hostWindow.load(), kInvokeMessage, reinterpret_cast<WPARAM>(&run), 0);
        Release();
    } else {
        Result result{};
        UiCall run = [&] { result = call(); };
        ws::SendMessage(m_hostWindow.load(), kInvokeMessage, reinterpret_cast<WPARAM>(&run), 0);
        Release();
        return result;
    }
}

// The node behind an interface pointer (every IWindow of the library is one).
CWndKernel* AsKernel(IWindow* window);

} // namespace BrimbleUI
