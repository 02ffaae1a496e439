// Painting of a host: invalidation, rendering into the back buffer, the caret.

#include "ui/framework/FrameWnd.h"

#include "ui/framework/NodePainter.h"
#include "ui/framework/NodeRef.h"
#include "ui/framework/ThreadWindows.h"
#include "ui/resources/PixelFill.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// Zero-width and inverted rectangles count as empty. m_dirty is reset to an inverted rectangle to
// mean that nothing is dirty.
bool IsEmpty(const RECT& rect) {
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

} // namespace

// Grows m_dirty to the bounding box. From the reset value {300,200,0,0} of a 300×200 window,
// uniting {10,20,40,50} gives exactly {10,20,40,50}.
void CFrameWnd::UniteDirty(const RECT& rect) {
    m_dirty.left = std::min(m_dirty.left, rect.left);
    m_dirty.top = std::min(m_dirty.top, rect.top);
    m_dirty.right = std::max(m_dirty.right, rect.right);
    m_dirty.bottom = std::max(m_dirty.bottom, rect.bottom);
}

void CFrameWnd::InvalidateHostRect(const RECT& rect) {
    if (!m_alive || IsEmpty(rect)) {
        return;
    }
    UniteDirty(rect);
    // Many invalidations cost one render.
    if (!m_repaintPending) {
        // Holds whether SetTimer succeeded, so after a failure the next invalidation tries again.
        m_repaintPending = Ui().SetTimer(m_window, kRepaintTimer, kRepaintDelayMs);
    }
}

int CFrameWnd::RepaintNow(std::uint8_t alpha) {
    if (!m_alive) {
        return 0;
    }
    // The pending timer is cancelled because this render serves it.
    if (m_repaintPending) {
        Ui().KillTimer(m_window, kRepaintTimer);
        m_repaintPending = false;
    }
    // Skipped while sizing, and when a buffer exists but nothing is dirty. With no buffer yet, the
    // first call always renders.
    if (m_sizing || (m_backBuffer != nullptr && IsEmpty(m_dirty))) {
        return 0;
    }
    // The whole window is redrawn; m_dirty only decides whether to draw at all.
    Render(alpha);
    RECT window{};
    Ui().GetWindowRect(m_window, window);
    // Reset to the inverted rectangle that means clean.
    m_dirty = RECT{RectWidth(window), RectHeight(window), 0, 0};
    return 1;
}

void CFrameWnd::Render(std::uint8_t alpha) {
    RECT window{};
    if (!Ui().GetWindowRect(m_window, window) || RectWidth(window) <= 0 ||
        RectHeight(window) <= 0) {
        return;
    }
    const int width = RectWidth(window);
    const int height = RectHeight(window);
    // A size change drops the buffer so it is recreated at the new size.
    if (m_backBuffer != nullptr && (cairo_image_surface_get_width(m_backBuffer) != width ||
                                    cairo_image_surface_get_height(m_backBuffer) != height)) {
        DropBackBuffer();
    }
    if (m_backBuffer == nullptr) {
        m_backBuffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    cairo_t* dc = cairo_create(m_backBuffer);
    const RECT all{0, 0, width, height};
    // The buffer is cleared to kKeyColor before the node tree is painted over it.
    GradientFill(dc, all, kKeyColor, kKeyColor, true);
    if (m_root != nullptr) {
        const NodeRef root(m_root);
        PaintNodeTree(root.Get(), dc, nullptr, POINT{0, 0});
        // The caret is drawn only in its visible blink phase, while this host is the active
        // window, and when its rectangle is non-empty.
        if (m_caret.drawn && Ui().GetActiveWindow() == m_window && !IsEmpty(m_caret.rect)) {
            cairo_rectangle(dc, m_caret.rect.left, m_caret.rect.top, RectWidth(m_caret.rect),
                            RectHeight(m_caret.rect));
            cairo_set_source_rgb(dc, m_caret.color.red / 255.0, m_caret.color.green / 255.0,
                                 m_caret.color.blue / 255.0);
            cairo_fill(dc);
        }
    }
    cairo_destroy(dc);
    FixUpAlpha(m_backBuffer);
    // The finished pixels go to the window system together with the overall alpha.
    Ui().UpdateLayeredWindow(m_window,
                             ws::BitmapView{cairo_image_surface_get_data(m_backBuffer), width,
                                            height, cairo_image_surface_get_stride(m_backBuffer)},
                             alpha);
}

void CFrameWnd::DropBackBuffer() {
    if (m_backBuffer != nullptr) {
        cairo_surface_destroy(m_backBuffer);
        m_backBuffer = nullptr;
    }
}

// Without a back buffer, the caller gets a context on a 1×1 scratch surface, so a usable context
// is always returned.
HDC CFrameWnd::CreateDC() {
    cairo_surface_t* target = m_backBuffer;
    if (target == nullptr) {
        target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* dc = cairo_create(target);
        cairo_surface_destroy(target); // the context keeps it
        return dc;
    }
    return cairo_create(target);
}

// ---- caret --------------------------------------------------------------------------------------

RECT CFrameWnd::CaretRect() const {
    // Gives an empty rectangle when there is no owner or the host is gone.
    CWndKernel* owner = m_caret.owner;
    if (owner == nullptr || !m_alive) {
        return RECT{0, 0, 0, 0};
    }
    POINT topLeft{m_caret.x, m_caret.y};
    owner->ClientToScreen(&topLeft);
    // One pixel wide. Its top-left is the owner's client point converted to screen coordinates.
    RECT caret{topLeft.x, topLeft.y, topLeft.x + 1, topLeft.y + m_caret.height};
    bool visible = true;
    // Cut to the client areas of the owner and its ancestors, up to a modal root.
    for (CWndKernel* node = owner; node != nullptr && visible; node = node->Parent()) {
        RECT client{};
        node->GetClientRect(&client);
        node->ClientToScreen(&client);
        caret.top = std::max(caret.top, client.top);
        caret.bottom = std::min(caret.bottom, client.bottom);
        visible = node->IsWindowVisible() != 0 && caret.top <= caret.bottom;
        // A modal node is the last one clipped against.
        if (node->IsModal()) {
            break;
        }
    }
    // Converted back to the host's client coordinates.
    const POINT hostTopLeft = Ui().ScreenToClient(m_window, POINT{caret.left, caret.top});
    const int height = visible ? caret.bottom - caret.top : 0;
    return RECT{hostTopLeft.x, hostTopLeft.y, hostTopLeft.x + 1, hostTopLeft.y + height};
}

void CFrameWnd::ShowCaret(CWndKernel* owner, int x, int y, int height, Color color) {
    if (!m_alive) {
        return;
    }
    m_caret.owner = owner;
    m_caret.x = x;
    m_caret.y = y;
    m_caret.height = height;
    m_caret.color = color;
    // When already blinking, the old position is marked dirty so it is erased, and the timer
    // restarts so the new caret shows a full phase.
    if (m_caret.blinking) {
        if (m_caret.drawn && !IsEmpty(m_caret.rect)) {
            UniteDirty(m_caret.rect);
        }
        Ui().KillTimer(m_window, kCaretTimer);
    }
    m_caret.drawn = true;
    m_caret.rect = CaretRect();
    if (!IsEmpty(m_caret.rect)) {
        UniteDirty(m_caret.rect);
        // Shown at once rather than on the next blink.
        RepaintNow(255);
    }
    m_caret.blinking = Ui().SetTimer(m_window, kCaretTimer, kCaretBlinkMs);
}

// Toggles the phase on each kCaretTimer tick. Turning on recomputes the rectangle, so the caret
// follows an owner that moved or was clipped.
void CFrameWnd::CaretBlink() {
    if (m_caret.drawn) {
        m_caret.drawn = false;
        if (!IsEmpty(m_caret.rect)) {
            UniteDirty(m_caret.rect);
            RepaintNow(255);
        }
        return;
    }
    m_caret.drawn = true;
    m_caret.rect = CaretRect();
    if (!IsEmpty(m_caret.rect)) {
        UniteDirty(m_caret.rect);
        RepaintNow(255);
    }
}

void CFrameWnd::HideCaret() {
    // A caret that never started blinking only has its owner cleared.
    if (m_caret.blinking) {
        if (m_caret.drawn) {
            m_caret.drawn = false;
            UniteDirty(m_caret.rect);
            RepaintNow(255);
        }
        // The timer is killed only while the host is alive.
        if (m_alive) {
            Ui().KillTimer(m_window, kCaretTimer);
        }
        m_caret.blinking = false;
    }
    m_caret.owner = nullptr;
}

} // namespace BrimbleUI
