// CWndKernel: references, delivery, the default handling of a node, its state, focus, capture,
// filters and timers.

#include "ui/framework/WndKernel.h"

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/ClipboardBitmap.h"
#include "ui/framework/FrameWnd.h"
#include "ui/framework/NodePainter.h"
#include "ui/framework/NodeRef.h"
#include "ui/framework/SystemKernel.h"
#include "ui/resources/Image.h"

#include "ui/platform/Utf16.h"
#include "ui/resources/UiLog.h"

#include <algorithm>
#include <cassert>

namespace BrimbleUI {

namespace {

// Recovers the concrete system kernel so that mouse-action registration can be reached.
CSystemKernel* Kernel() {
    return static_cast<CSystemKernel*>(CBrimbleApp::Instance().SystemKernel());
}

} // namespace

// Null for any window that is not a kernel node.
CWndKernel* AsKernel(IWindow* window) {
    return dynamic_cast<CWndKernel*>(window);
}

CWndKernel::~CWndKernel() {
    ReleaseResources();
}

// A relaxed increment is enough to add a reference. The acq_rel decrement in Release orders every
// earlier use before the final delete.
void CWndKernel::AddRef() {
    m_refs.fetch_add(1, std::memory_order_relaxed);
}

void CWndKernel::Release() {
    // The caller whose release drops the count from 1 to 0 deletes the node.
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

// Records the host window id and the calling thread as the node's UI thread. A null name becomes
// empty, and children are appended in creation order. A node without a parent becomes its host's
// root.
void CWndKernel::Attach(CFrameWnd* host, CWndKernel* parent, IMessageFilter* ownerFilter,
                        const char16_t* name, std::uint32_t style, const RECT& rect) {
    m_host = host;
    m_hostWindow = host->Window();
    m_uiThread = std::this_thread::get_id();
    m_parent = parent;
    m_ownerFilter = ownerFilter;
    m_name = name != nullptr ? name : u"";
    m_style = style;
    m_rect = rect;
    if (parent != nullptr) {
        parent->m_children.push_back(this);
    } else {
        host->SetRoot(this);
    }
}

void CWndKernel::ReleaseResources() {
    // Drops the range and background references; the destructor calls this.
    m_range = {};
    m_background = {};
}

LRESULT CWndKernel::Deliver(std::uint32_t message, WPARAM wParam, LPARAM lParam, int* handled) {
    // keep holds a reference across both calls, so a filter or handler that releases the node
    // cannot delete it mid-delivery.
    const NodeRef keep(this);
    int done = 0;
    LRESULT result = 0;
    if (m_ownerFilter != nullptr) {
        // The owner filter sees the message first. Setting done skips the node's own handling, and
        // the filter's result is returned.
        result = m_ownerFilter->ProcessMessage(message, wParam, lParam, done);
    }
    // A node its filter destroyed hears nothing more.
    if (done == 0 && m_host != nullptr) {
        result = ProcessMessage(message, wParam, lParam, done);
    }
    if (handled != nullptr) {
        *handled = done;
    }
    return result;
}

// ---- the node's own handling --------------------------------------------------------------------

LRESULT CWndKernel::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                   int& handled) {
    // Every handled case returns with handled still 1; only a fall through the switch clears it.
    handled = 1;
    switch (message) {
    case WM_SIZE:
        LayOutChildren(wParam, lParam);
        return 0;
    case WM_WINDOWPOSCHANGED:
    case UIM_RADIOCHECKED: {
        // The copy keeps the loop valid when a child adds or removes children of this node during
        // its send.
        const std::vector<CWndKernel*> children = m_children;
        for (CWndKernel* child : children) {
            child->SendMessageW(message, wParam, lParam);
        }
        return 0;
    }
    case UIM_SETRANGE:
        m_range = SkinRef<IRange>::Share(reinterpret_cast<IRange*>(lParam));
        return 1;
    case UIM_GETTEXTLENGTH:
        // The length counts char16_t units, without a terminator.
        return static_cast<LRESULT>(m_text.size());
    case UIM_GETTEXT: {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (buffer == nullptr || wParam == 0) {
            return 0;
        }
        // Always terminated: a buffer too small for the text gets what fits.
        const size_t copied = std::min<size_t>(m_text.size(), wParam - 1);
        std::copy_n(m_text.begin(), copied, buffer);
        buffer[copied] = u'\0';
        return static_cast<LRESULT>(copied);
    }
    case UIM_SETTEXT: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        m_text = text != nullptr ? text : u"";
        return 1;
    }
    case UIM_SETBACKGROUND:
        // The caller's reference becomes the node's.
        m_background = SkinRef<IBackground>::Adopt(reinterpret_cast<IBackground*>(lParam));
        InvalidateRect(nullptr);
        return 1;
    case UIM_SETMARGIN:
        // Null margins leave the old ones and still report 1.
        if (const auto* margins = reinterpret_cast<const RECT*>(lParam)) {
            m_margins = MarginInfo{margins->left, margins->top, margins->right, margins->bottom};
        }
        return 1;
    case UIM_PRINT:
        if (wParam != 0) {
            // The negative offset of the node's origin puts its top-left at the device context's
            // origin. A zero wParam prints nothing.
            PaintNodeTree(this, reinterpret_cast<HDC>(wParam), nullptr,
                          POINT{-m_rect.left, -m_rect.top});
        }
        return 0;
    case UIM_SETMINSIZE:
        m_minWidth = static_cast<int>(wParam);
        m_minHeight = static_cast<int>(lParam);
        return 0;
    case UIM_SETOWNERFILTER: {
        IMessageFilter* old = m_ownerFilter;
        m_ownerFilter = reinterpret_cast<IMessageFilter*>(lParam);
        // The previous filter is returned so the caller can put it back.
        return reinterpret_cast<LRESULT>(old);
    }
    case UIM_QUERYTABSTOP:
        // Plain nodes answer 0, so they are not tab stops.
        return 0;
    default:
        break;
    }
    handled = 0;
    return 0;
}

// Returns whether the node still has a host after the parent's handling, which may have detached
// it.
bool CWndKernel::NotifyParent(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (m_parent != nullptr) {
        m_parent->SendMessageW(message, wParam, lParam);
    }
    return m_host != nullptr;
}

// Off the UI thread, debug builds stop at the assert. Otherwise the call is logged and refused
// with false.
bool CWndKernel::RequireUiThread(const char* operation) const {
    if (IsUiThread()) {
        return true;
    }
    UiLog("%s of window \"%s\" called off its UI thread: ignored", operation,
          Utf16ToUtf8(m_name).c_str());
    assert(!"a UI-thread-only operation was called from another thread");
    return false;
}

// Goes straight to the node's own handling, skipping the owner filter, and only on the UI thread.
LRESULT CWndKernel::DefaultProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!RequireUiThread("DefaultProcessMessage")) {
        return 0;
    }
    int handled = 0;
    return ProcessMessage(message, wParam, lParam, handled);
}

// ---- messages from anywhere ---------------------------------------------------------------------

LRESULT CWndKernel::SendMessageW(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    // A host window id of 0 means no host window, so the message is dropped with result 0 and no
    // reference taken.
    const ws::WindowId window = m_hostWindow.load();
    if (window == 0) {
        return 0;
    }
    // The reference is dropped by the delivery, or here when there is none.
    AddRef();
    // The record sits on this stack, which is fine because ws::SendMessage returns only after
    // delivery. lParam 0 tells the discard handler not to free it.
    MessageRecord record{this, message, wParam, lParam};
    bool delivered = false;
    const LRESULT result =
        ws::SendMessage(window, kMarshalMessage, reinterpret_cast<WPARAM>(&record), 0, &delivered);
    if (!delivered) {
        Release();
    }
    return result;
}

LRESULT CWndKernel::PostMessageW(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    // Posting works like sending, except that the record is on the heap and lParam 1 hands the
    // record and the reference to the receiver or to the discard handler.
    const ws::WindowId window = m_hostWindow.load();
    if (window == 0) {
        return 0;
    }
    AddRef();
    auto* record = new MessageRecord{this, message, wParam, lParam};
    // When the post fails, nobody else will see the record, so both it and the reference are given
    // back here.
    if (!ws::PostMessage(window, kMarshalMessage, reinterpret_cast<WPARAM>(record), 1)) {
        delete record;
        Release();
        return 0;
    }
    return 1;
}

// ---- tree ---------------------------------------------------------------------------------------

IWindow* CWndKernel::GetParent() {
    return RunOnUi([this]() -> IWindow* { return m_parent; });
}

IWindow* CWndKernel::GetRootWnd() {
    return RunOnUi([this]() -> IWindow* { return m_host != nullptr ? m_host->Root() : nullptr; });
}

IWindow* CWndKernel::GetChild(const char16_t* name) {
    // A null or empty name returns null without a search.
    if (name == nullptr || *name == u'\0') {
        return nullptr;
    }
    return RunOnUi([this, name]() -> IWindow* {
        // Only direct children are searched, and the first match in creation order wins.
        for (CWndKernel* child : m_children) {
            if (child->m_name == name) {
                return child;
            }
        }
        return nullptr;
    });
}

// ---- visibility and state -----------------------------------------------------------------------

int CWndKernel::ShowWindow(int show, int activate) {
    // Returns the previous visibility. WM_SHOWWINDOW goes out only on a change. For the root of a
    // live host, the host window is hidden, shown with activation, or shown without it.
    return RunOnUi([this, show, activate] {
        const int previous = m_visible;
        const int visible = show != 0 ? 1 : 0;
        const bool isRoot = m_host != nullptr && m_host->Root() == this && m_host->IsAlive();
        if (visible != m_visible) {
            m_visible = visible;
            Deliver(WM_SHOWWINDOW, static_cast<WPARAM>(visible), 0);
            if (isRoot) {
                m_host->Ui().ShowWindow(m_host->Window(), visible == 0    ? ws::SW_HIDE
                                                          : activate != 0 ? ws::SW_SHOW
                                                                          : ws::SW_SHOWNOACTIVATE);
            }
            InvalidateRect(nullptr);
        } else if (show != 0 && activate != 0) {
            if (isRoot) {
                m_host->Ui().SetForegroundWindow(m_host->Window());
            }
            InvalidateRect(nullptr);
        }
        return previous;
    });
}

int CWndKernel::EnableWindow(int enable) {
    // Mirrors ShowWindow: UIM_ENABLE is delivered only on a change, a root also enables its host
    // window, and the previous state is returned.
    return RunOnUi([this, enable] {
        const int previous = m_enabled;
        const int enabled = enable != 0 ? 1 : 0;
        if (enabled != m_enabled) {
            m_enabled = enabled;
            Deliver(UIM_ENABLE, static_cast<WPARAM>(enabled), 0);
            if (m_host != nullptr && m_host->Root() == this && m_host->IsAlive()) {
                m_host->Ui().EnableWindow(m_host->Window(), enabled != 0);
            }
            InvalidateRect(nullptr);
        }
        return previous;
    });
}

std::uint32_t CWndKernel::GetStyle() {
    return RunOnUi([this] { return m_style; });
}

int CWndKernel::IsWindowVisible() {
    return RunOnUi([this] { return m_visible; });
}

std::uint32_t CWndKernel::SetStyle(std::uint32_t style) {
    // The node repaints even when the style is unchanged.
    return RunOnUi([this, style] {
        const std::uint32_t previous = m_style;
        m_style = style;
        InvalidateRect(nullptr);
        return previous;
    });
}

// ---- focus, capture, filters, timers ------------------------------------------------------------

IWindow* CWndKernel::GetFocus() {
    return RunOnUi([this] { return m_host != nullptr ? m_host->GetFocus() : nullptr; });
}

IWindow* CWndKernel::SetFocus() {
    // The host decides the result, and a node without a host gets null.
    return RunOnUi([this] { return m_host != nullptr ? m_host->SetFocus(this) : nullptr; });
}

IWindow* CWndKernel::GetCapture() {
    return RunOnUi([this] { return m_host != nullptr ? m_host->GetCapture() : nullptr; });
}

IWindow* CWndKernel::SetCapture() {
    return RunOnUi([this] { return m_host != nullptr ? m_host->SetCapture(this) : nullptr; });
}

int CWndKernel::ReleaseCapture() {
    return RunOnUi([this] { return m_host != nullptr ? m_host->ReleaseCapture() : 0; });
}

int CWndKernel::AddTranslateFilter(ITranslateFilter* filter) {
    return RunOnUi(
        [this, filter] { return m_host != nullptr ? m_host->AddTranslateFilter(filter) : 0; });
}

void CWndKernel::RemoveTranslateFilter(ITranslateFilter* filter) {
    RunOnUi([this, filter] {
        if (m_host != nullptr) {
            m_host->RemoveTranslateFilter(filter);
        }
    });
}

unsigned CWndKernel::SetTimer(unsigned elapseMs) {
    // The host creates the timer for this node, and a node without a host gets id 0.
    return RunOnUi(
        [this, elapseMs] { return m_host != nullptr ? m_host->SetNodeTimer(this, elapseMs) : 0u; });
}

int CWndKernel::KillTimer(unsigned id) {
    return RunOnUi([this, id] { return m_host != nullptr ? m_host->KillNodeTimer(id) : 0; });
}

int CWndKernel::RegisterMouseAction() {
    return RunOnUi([this] { return Kernel()->RegisterMouseAction(this); });
}

int CWndKernel::UnregisterMouseAction() {
    return RunOnUi([this] { return Kernel()->UnregisterMouseAction(this); });
}

// Nothing happens unless the host is alive.
void CWndKernel::SetCursor(ws::Cursor cursor) {
    if (m_host != nullptr && m_host->IsAlive()) {
        m_host->Ui().SetWindowCursor(m_host->Window(), cursor);
    }
}

int CWndKernel::SetAnimateCursor(HICON cursor) {
    return RunOnUi([this, cursor] {
        // Only cursor images backed by a surface can be used; anything else returns 0.
        auto* image = dynamic_cast<CImage*>(cursor);
        cairo_surface_t* surface = image != nullptr ? image->Surface() : nullptr;
        if (surface == nullptr || m_host == nullptr || !m_host->IsAlive()) {
            return 0;
        }
        // Flushing pushes pending drawing into the pixel data before the bitmap view reads it. The
        // hot spot is the image's top-left.
        cairo_surface_flush(surface);
        const ws::BitmapView bitmap{
            cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
            cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
        return m_host->Ui().SetWindowCursorImage(m_host->Window(), bitmap, POINT{0, 0}) ? 1 : 0;
    });
}

int CWndKernel::SetForegroundWindow() {
    return RunOnUi([this] {
        return m_host != nullptr && m_host->IsAlive() &&
                       m_host->Ui().SetForegroundWindow(m_host->Window())
                   ? 1
                   : 0;
    });
}

int CWndKernel::SaveClipBoardBitmapToFile(const char16_t* path) {
    return RunOnUi([this, path] {
        // A null path or a missing host gives 0 without touching the clipboard.
        if (m_host == nullptr || path == nullptr) {
            return 0;
        }
        return SaveClipboardBitmap(m_host->Ui(), path) ? 1 : 0;
    });
}

} // namespace BrimbleUI
