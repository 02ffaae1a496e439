#pragma once

#include "BrimbleUI/BrimbleWindow.h"

#include "ui/platform/WindowSystem.h"

#include <cairo.h>

#include <cstdint>
#include <map>
#include <vector>

namespace BrimbleUI {

class CWndKernel;
class ThreadWindows;

// The host of a top-level node: one window of the window system that carries the node tree,
// routes input to the nodes and shows the tree rendered into a 32-bit premultiplied bitmap.
class CFrameWnd final : public ws::IWindowProc {
public:
    // Creates the (hidden) window; null when the window system refuses it.
    static CFrameWnd* Create(ThreadWindows& thread, const ws::WindowOptions& options);
    CFrameWnd(const CFrameWnd&) = delete;
    CFrameWnd& operator=(const CFrameWnd&) = delete;

    ws::WindowId Window() const { return m_window; }
    // False from the window's WM_DESTROY on.
    bool IsAlive() const { return m_alive; }
    ThreadWindows& Thread() const { return m_thread; }
    ws::UiThread& Ui() const;
    void DestroyWindow();

    CWndKernel* Root() const { return m_root; }
    void SetRoot(CWndKernel* root) { m_root = root; }
    // Clears every link the host keeps to a node being destroyed.
    void ForgetNode(CWndKernel* node);

    // Focus and capture (the node operations of the same name).
    IWindow* GetFocus() const;
    IWindow* SetFocus(CWndKernel* node);
    IWindow* GetCapture() const;
    IWindow* SetCapture(CWndKernel* node);
    int ReleaseCapture();

    int AddTranslateFilter(ITranslateFilter* filter);
    void RemoveTranslateFilter(ITranslateFilter* filter);
    // The host's filters in order; true when one ate the (library) message.
    bool OfferToFilters(std::uint32_t message, WPARAM wParam, LPARAM lParam);

    unsigned SetNodeTimer(CWndKernel* node, unsigned elapseMs);
    int KillNodeTimer(unsigned id);

    // Painting: invalidations grow a dirty rectangle (host client coordinates) rendered by a
    // short timer; RepaintNow renders at once (0 when nothing was dirty).
    void InvalidateHostRect(const RECT& rect);
    int RepaintNow(std::uint8_t alpha);
    // A context on the back buffer (or on a scratch bitmap before the first render).
    HDC CreateDC();

    // The text caret: one per host, 1 pixel wide, blinking.
    void ShowCaret(CWndKernel* owner, int x, int y, int height, Color color);
    void HideCaret();
    CWndKernel* CaretOwner() const { return m_caret.owner; }

    LRESULT WindowProc(ws::WindowId window, std::uint32_t message, WPARAM wParam,
                       LPARAM lParam) override;
    int ProcDepth() const { return m_procDepth; }
    ~CFrameWnd();

private:
    CFrameWnd(ThreadWindows& thread);
    LRESULT HandleMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    // The library's handling after translation; false when nothing handled the message.
    bool Dispatch(std::uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool DispatchMouse(std::uint32_t message, WPARAM wParam, POINT point);
    bool HitTestDispatch(CWndKernel* node, std::uint32_t message, WPARAM wParam, POINT point);
    bool DispatchKey(std::uint32_t message, WPARAM wParam, LPARAM lParam);
    void MoveFocusByTab(CWndKernel* focus);
    // Moving and sizing the host by the root's hit-test answers; true when handled.
    bool HandleHitTest(std::uint32_t message, LPARAM lParam);
    void LeaveHover();
    void Render(std::uint8_t alpha);
    void DropBackBuffer();
    RECT CaretRect() const;
    void UniteDirty(const RECT& rect);
    void CaretBlink();

    ThreadWindows& m_thread;
    ws::WindowId m_window = 0;
    bool m_alive = true;
    int m_procDepth = 0;
    CWndKernel* m_root = nullptr;
    CWndKernel* m_focus = nullptr;
    CWndKernel* m_capture = nullptr;
    CWndKernel* m_hover = nullptr;
    std::vector<ITranslateFilter*> m_filters;
    int m_filterIndex = -1;
    std::map<unsigned, CWndKernel*> m_timers;
    unsigned m_nextTimer;
    bool m_repaintPending = false;
    cairo_surface_t* m_backBuffer = nullptr;
    RECT m_dirty{};
    bool m_sizing = false;
    bool m_tracking = false;

    struct Caret {
        CWndKernel* owner = nullptr;
        int x = 0;
        int y = 0;
        int height = 0;
        Color color{0, 0, 0, 0};
        bool blinking = false;
        bool drawn = false;
        RECT rect{};
    } m_caret;
};

} // namespace BrimbleUI
