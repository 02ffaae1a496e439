#include "ui/framework/WndKernel.h"

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/ClipboardBitmap.h"
#include "ui/framework/FrameWnd.h"
#include "ui/framework/NodePainter.h"
#include "ui/framework/SystemKernel.h"
#include "ui/framework/ThreadWindows.h"
#include "ui/resources/Image.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

CSystemKernel* Kernel() {
    return static_cast<CSystemKernel*>(CBrimbleApp::Instance().SystemKernel());
}

RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

} // namespace

CWndKernel* AsKernel(IWindow* window) {
    return dynamic_cast<CWndKernel*>(window);
}

CWndKernel::~CWndKernel() {
    ReleaseResources();
}

void CWndKernel::AddRef() {
    m_refs.fetch_add(1, std::memory_order_relaxed);
}

void CWndKernel::Release() {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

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
    if (m_range != nullptr) {
        m_range->Destroy();
        m_range = nullptr;
    }
    if (m_background != nullptr) {
        m_background->Destroy();
        m_background = nullptr;
    }
}

LRESULT CWndKernel::Deliver(std::uint32_t message, WPARAM wParam, LPARAM lParam, int* handled) {
    AddRef();
    int done = 0;
    LRESULT result = 0;
    if (m_ownerFilter != nullptr) {
        result = m_ownerFilter->ProcessMessage(message, wParam, lParam, done);
    }
    // A node its filter destroyed hears nothing more.
    if (done == 0 && m_host != nullptr) {
        result = ProcessMessage(message, wParam, lParam, done);
    }
    if (handled != nullptr) {
        *handled = done;
    }
    Release();
    return result;
}

// ---- the node's own handling --------------------------------------------------------------------

LRESULT CWndKernel::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                   int& handled) {
    handled = 1;
    switch (message) {
    case WM_SIZE:
        LayOutChildren(wParam, lParam);
        return 0;
    case WM_WINDOWPOSCHANGED:
    case UIM_RADIOCHECKED: {
        const std::vector<CWndKernel*> children = m_children;
        for (CWndKernel* child : children) {
            child->SendMessageW(message, wParam, lParam);
        }
        return 0;
    }
    case UIM_SETRANGE: {
        auto* range = reinterpret_cast<IRange*>(lParam);
        if (range != nullptr) {
            range->Copy();
        }
        if (m_range != nullptr) {
            m_range->Destroy();
        }
        m_range = range;
        return 1;
    }
    case UIM_GETTEXTLENGTH:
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
        if (m_background != nullptr) {
            m_background->Destroy();
        }
        m_background = reinterpret_cast<IBackground*>(lParam);
        InvalidateRect(nullptr);
        return 1;
    case UIM_SETMARGIN:
        if (const auto* margins = reinterpret_cast<const RECT*>(lParam)) {
            m_margins = MarginInfo{margins->left, margins->top, margins->right, margins->bottom};
        }
        return 1;
    case UIM_PRINT:
        if (wParam != 0) {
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
        return reinterpret_cast<LRESULT>(old);
    }
    case UIM_QUERYTABSTOP:
        return 0;
    default:
        break;
    }
    handled = 0;
    return 0;
}

void CWndKernel::LayOutChildren(WPARAM wParam, LPARAM lParam) {
    // In list order: a child aiming at an earlier sibling sees where it went.
    const std::vector<CWndKernel*> children = m_children;
    for (CWndKernel* child : children) {
        if (child->m_range == nullptr || child->m_parent != this) {
            continue;
        }
        RECT placed{};
        child->m_range->GetRect(this, &placed);
        const bool resized = RectWidth(placed) != RectWidth(child->m_rect) ||
                             RectHeight(placed) != RectHeight(child->m_rect);
        child->m_rect = placed;
        if (resized) {
            child->SendMessageW(WM_SIZE, wParam, lParam);
        }
    }
    RECT client{};
    GetClientRect(&client);
    if (client.right + client.bottom < 1) {
        m_rect.right = m_rect.left;
        m_rect.bottom = m_rect.top;
    }
    InvalidateRect(nullptr);
}

LRESULT CWndKernel::DefaultProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    int handled = 0;
    return ProcessMessage(message, wParam, lParam, handled);
}

// ---- messages from anywhere ---------------------------------------------------------------------

LRESULT CWndKernel::SendMessageW(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    const ws::WindowId window = m_hostWindow.load();
    if (window == 0) {
        return 0;
    }
    // The reference is dropped by the delivery, or here when there is none.
    AddRef();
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
    const ws::WindowId window = m_hostWindow.load();
    if (window == 0) {
        return 0;
    }
    AddRef();
    auto* record = new MessageRecord{this, message, wParam, lParam};
    if (!ws::PostMessage(window, kMarshalMessage, reinterpret_cast<WPARAM>(record), 1)) {
        delete record;
        Release();
        return 0;
    }
    return 1;
}

// ---- tree and coordinates -----------------------------------------------------------------------

IWindow* CWndKernel::GetRootWnd() {
    if (!IsUiThread()) {
        return OnUiThread([this] { return GetRootWnd(); });
    }
    return m_host != nullptr ? m_host->Root() : nullptr;
}

IWindow* CWndKernel::GetChild(const char16_t* name) {
    if (name == nullptr || *name == u'\0') {
        return nullptr;
    }
    if (!IsUiThread()) {
        return OnUiThread([this, name] { return GetChild(name); });
    }
    for (CWndKernel* child : m_children) {
        if (child->m_name == name) {
            return child;
        }
    }
    return nullptr;
}

POINT CWndKernel::ClientOriginInParent() const {
    return POINT{m_rect.left + m_margins.left, m_rect.top + m_margins.top};
}

POINT CWndKernel::ClientOriginInHost() const {
    POINT origin = ClientOriginInParent();
    if (m_parent != nullptr && !m_modal) {
        const POINT parent = m_parent->ClientOriginInHost();
        origin.x += parent.x;
        origin.y += parent.y;
    }
    return origin;
}

int CWndKernel::ClientToScreen(POINT* point) {
    if (point == nullptr) {
        return 0;
    }
    if (!IsUiThread()) {
        return OnUiThread([this, point] { return ClientToScreen(point); });
    }
    const POINT origin = ClientOriginInParent();
    point->x += origin.x;
    point->y += origin.y;
    if (m_parent != nullptr && !m_modal) {
        return m_parent->ClientToScreen(point);
    }
    // At a root the host window's client origin is the root's window origin.
    if (m_host != nullptr && m_host->IsAlive()) {
        *point = m_host->Ui().ClientToScreen(m_host->Window(), *point);
    }
    return 1;
}

int CWndKernel::ScreenToClient(POINT* point) {
    if (point == nullptr) {
        return 0;
    }
    if (!IsUiThread()) {
        return OnUiThread([this, point] { return ScreenToClient(point); });
    }
    if (m_parent != nullptr && !m_modal) {
        m_parent->ScreenToClient(point);
    } else if (m_host != nullptr && m_host->IsAlive()) {
        *point = m_host->Ui().ScreenToClient(m_host->Window(), *point);
    }
    const POINT origin = ClientOriginInParent();
    point->x -= origin.x;
    point->y -= origin.y;
    return 1;
}

int CWndKernel::ClientToScreen(RECT* rect) {
    if (rect == nullptr) {
        return 0;
    }
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    return 1;
}

int CWndKernel::ScreenToClient(RECT* rect) {
    if (rect == nullptr) {
        return 0;
    }
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ScreenToClient(&topLeft);
    ScreenToClient(&bottomRight);
    *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    return 1;
}

int CWndKernel::GetWindowRect(RECT* rect) {
    if (rect == nullptr) {
        return 0;
    }
    // The window rectangle in the node's own client coordinates, then on the screen.
    *rect = RECT{-m_margins.left, -m_margins.top, RectWidth(m_rect) - m_margins.left,
                 RectHeight(m_rect) - m_margins.top};
    return ClientToScreen(rect);
}

int CWndKernel::GetClientRect(RECT* rect) {
    if (rect == nullptr) {
        return 0;
    }
    *rect = RECT{0, 0, RectWidth(m_rect) - m_margins.left - m_margins.right,
                 RectHeight(m_rect) - m_margins.top - m_margins.bottom};
    return 1;
}

int CWndKernel::InChildWnd(POINT point) {
    if (!IsUiThread()) {
        return OnUiThread([=] { return InChildWnd(point); });
    }
    for (CWndKernel* child : m_children) {
        if (child->m_visible != 0 && RectContains(child->m_rect, point)) {
            return 1;
        }
    }
    return 0;
}

// ---- position, visibility, state ----------------------------------------------------------------

int CWndKernel::SetWindowPos(IWindow* insertAfter, int x, int y, int cx, int cy,
                             std::uint32_t flags) {
    if (!IsUiThread() || m_host == nullptr) {
        return 0;
    }
    const bool isRoot = m_host->Root() == this;
    const auto order = reinterpret_cast<std::intptr_t>(insertAfter);
    if ((flags & UISWP_NOZORDER) == 0 && !isRoot && insertAfter != nullptr) {
        auto& siblings = m_parent->m_children;
        CWndKernel* after =
            (order == -1 || order == 1 || order == -2) ? nullptr : AsKernel(insertAfter);
        const bool known = order == -1 || order == 1 || order == -2 ||
                           (after != nullptr && after != this && after->m_parent == m_parent);
        if (known) {
            siblings.erase(std::find(siblings.begin(), siblings.end(), this));
            if (order == -1) {
                siblings.insert(siblings.begin(), this);
            } else if (after == nullptr) {
                siblings.push_back(this);
            } else {
                siblings.insert(std::find(siblings.begin(), siblings.end(), after) + 1, this);
            }
        }
    }
    RECT current{};
    if (isRoot) {
        m_host->Ui().GetWindowRect(m_host->Window(), current);
    } else {
        current = m_rect;
    }
    const int newX = (flags & UISWP_NOMOVE) != 0 ? current.left : x;
    const int newY = (flags & UISWP_NOMOVE) != 0 ? current.top : y;
    const int newWidth = (flags & UISWP_NOSIZE) != 0 ? RectWidth(current) : cx;
    const int newHeight = (flags & UISWP_NOSIZE) != 0 ? RectHeight(current) : cy;
    if (newX != current.left || newY != current.top) {
        SendMessageW(WM_WINDOWPOSCHANGED, 0, 0);
    }
    if (isRoot) {
        // The library's "keep position" and "keep size" bits are the system's the other way round.
        std::uint32_t system = 0;
        system |= (flags & UISWP_NOMOVE) != 0 ? ws::SWP_NOMOVE : 0;
        system |= (flags & UISWP_NOSIZE) != 0 ? ws::SWP_NOSIZE : 0;
        system |= (flags & UISWP_NOACTIVATE) != 0 ? ws::SWP_NOACTIVATE : 0;
        ws::ZOrder zorder = ws::ZOrder::Keep;
        ws::WindowId sibling = 0;
        if ((flags & UISWP_NOZORDER) != 0 || insertAfter == nullptr) {
            system |= ws::SWP_NOZORDER;
        } else if (order == 1) {
            zorder = ws::ZOrder::Bottom;
        } else if (order == -1) {
            zorder = ws::ZOrder::TopMost;
        } else if (order == -2) {
            zorder = ws::ZOrder::NoTopMost;
        } else if (CWndKernel* other = AsKernel(insertAfter); other != nullptr && other->m_host) {
            zorder = ws::ZOrder::After;
            sibling = other->m_host->Window();
        }
        m_host->Ui().SetWindowPos(m_host->Window(), zorder, sibling, newX, newY, newWidth,
                                  newHeight, system);
    } else {
        const bool resized = newWidth != RectWidth(m_rect) || newHeight != RectHeight(m_rect);
        m_rect = RECT{newX, newY, newX + newWidth, newY + newHeight};
        if (resized) {
            SendMessageW(WM_SIZE, 0, 0);
        }
    }
    if ((flags & UISWP_NOREDRAW) == 0) {
        InvalidateRect(nullptr);
    }
    return 1;
}

int CWndKernel::ShowWindow(int show, int activate) {
    if (!IsUiThread()) {
        return OnUiThread([=] { return ShowWindow(show, activate); });
    }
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
}

int CWndKernel::EnableWindow(int enable) {
    if (!IsUiThread()) {
        return OnUiThread([=] { return EnableWindow(enable); });
    }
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
}

std::uint32_t CWndKernel::GetStyle() {
    if (!IsUiThread()) {
        return OnUiThread([this] { return GetStyle(); });
    }
    return m_style;
}

int CWndKernel::IsWindowVisible() {
    if (!IsUiThread()) {
        return OnUiThread([this] { return IsWindowVisible(); });
    }
    return m_visible;
}

std::uint32_t CWndKernel::SetStyle(std::uint32_t style) {
    if (!IsUiThread()) {
        return OnUiThread([=] { return SetStyle(style); });
    }
    const std::uint32_t previous = m_style;
    m_style = style;
    InvalidateRect(nullptr);
    return previous;
}

// ---- painting -----------------------------------------------------------------------------------

int CWndKernel::InvalidateRect(const RECT* rect) {
    if (!IsUiThread()) {
        // The caller's rectangle is only read during the call, which waits for the UI thread.
        return OnUiThread([this, rect] { return InvalidateRect(rect); });
    }
    if (m_host == nullptr || !m_host->IsAlive()) {
        return 0;
    }
    RECT screen{};
    if (rect == nullptr) {
        GetWindowRect(&screen);
    } else {
        screen = *rect;
        ClientToScreen(&screen);
    }
    if (m_parent != nullptr && !m_modal) {
        RECT parent{};
        m_parent->GetWindowRect(&parent);
        screen = Intersect(screen, parent);
    }
    if (screen.left >= screen.right || screen.top >= screen.bottom) {
        return 0;
    }
    const ws::UiThread& ui = m_host->Ui();
    const POINT topLeft = ui.ScreenToClient(m_host->Window(), POINT{screen.left, screen.top});
    m_host->InvalidateHostRect(
        RECT{topLeft.x, topLeft.y, topLeft.x + RectWidth(screen), topLeft.y + RectHeight(screen)});
    return 1;
}

int CWndKernel::UpdateWindow(unsigned char alpha) {
    if (!IsUiThread()) {
        return OnUiThread([=] { return UpdateWindow(alpha); });
    }
    return m_host != nullptr ? m_host->RepaintNow(alpha) : 0;
}

HDC CWndKernel::GetDC() {
    return m_host != nullptr && IsUiThread() ? m_host->CreateDC() : nullptr;
}

int CWndKernel::ReleaseDC(HDC dc) {
    if (dc == nullptr) {
        return 0;
    }
    cairo_destroy(dc);
    return 1;
}

// ---- focus, capture, filters, timers ------------------------------------------------------------

IWindow* CWndKernel::GetFocus() {
    if (!IsUiThread()) {
        return OnUiThread([this] { return GetFocus(); });
    }
    return m_host != nullptr ? m_host->GetFocus() : nullptr;
}

IWindow* CWndKernel::SetFocus() {
    if (!IsUiThread()) {
        return OnUiThread([this] { return SetFocus(); });
    }
    return m_host != nullptr ? m_host->SetFocus(this) : nullptr;
}

IWindow* CWndKernel::GetCapture() {
    if (!IsUiThread()) {
        return OnUiThread([this] { return GetCapture(); });
    }
    return m_host != nullptr ? m_host->GetCapture() : nullptr;
}

IWindow* CWndKernel::SetCapture() {
    if (!IsUiThread()) {
        return OnUiThread([this] { return SetCapture(); });
    }
    return m_host != nullptr ? m_host->SetCapture(this) : nullptr;
}

int CWndKernel::ReleaseCapture() {
    if (!IsUiThread()) {
        return OnUiThread([this] { return ReleaseCapture(); });
    }
    return m_host != nullptr ? m_host->ReleaseCapture() : 0;
}

int CWndKernel::AddTranslateFilter(ITranslateFilter* filter) {
    if (!IsUiThread()) {
        return OnUiThread([=] { return AddTranslateFilter(filter); });
    }
    return m_host != nullptr ? m_host->AddTranslateFilter(filter) : 0;
}

void CWndKernel::RemoveTranslateFilter(ITranslateFilter* filter) {
    if (!IsUiThread()) {
        OnUiThread([=] {
            RemoveTranslateFilter(filter);
            return 0;
        });
    } else if (m_host != nullptr) {
        m_host->RemoveTranslateFilter(filter);
    }
}

unsigned CWndKernel::SetTimer(unsigned elapseMs) {
    if (!IsUiThread()) {
        return OnUiThread([=] { return SetTimer(elapseMs); });
    }
    return m_host != nullptr ? m_host->SetNodeTimer(this, elapseMs) : 0;
}

int CWndKernel::KillTimer(unsigned id) {
    if (!IsUiThread()) {
        return OnUiThread([=] { return KillTimer(id); });
    }
    return m_host != nullptr ? m_host->KillNodeTimer(id) : 0;
}

int CWndKernel::RegisterMouseAction() {
    return Kernel()->RegisterMouseAction(this);
}

int CWndKernel::UnregisterMouseAction() {
    return Kernel()->UnregisterMouseAction(this);
}

void CWndKernel::SetCursor(ws::Cursor cursor) {
    if (m_host != nullptr && m_host->IsAlive()) {
        m_host->Ui().SetWindowCursor(m_host->Window(), cursor);
    }
}

int CWndKernel::SetAnimateCursor(HICON cursor) {
    if (!IsUiThread()) {
        return OnUiThread([=] { return SetAnimateCursor(cursor); });
    }
    auto* image = dynamic_cast<CImage*>(cursor);
    cairo_surface_t* surface = image != nullptr ? image->Surface() : nullptr;
    if (surface == nullptr || m_host == nullptr || !m_host->IsAlive()) {
        return 0;
    }
    cairo_surface_flush(surface);
    const ws::BitmapView bitmap{
        cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
    return m_host->Ui().SetWindowCursorImage(m_host->Window(), bitmap, POINT{0, 0}) ? 1 : 0;
}

int CWndKernel::SetForegroundWindow() {
    if (!IsUiThread()) {
        return OnUiThread([this] { return SetForegroundWindow(); });
    }
    return m_host != nullptr && m_host->IsAlive() &&
                   m_host->Ui().SetForegroundWindow(m_host->Window())
               ? 1
               : 0;
}

int CWndKernel::SaveClipBoardBitmapToFile(const char16_t* path) {
    if (!IsUiThread()) {
        return OnUiThread([=] { return SaveClipBoardBitmapToFile(path); });
    }
    if (m_host == nullptr || path == nullptr) {
        return 0;
    }
    return SaveClipboardBitmap(m_host->Ui(), path) ? 1 : 0;
}

// ---- modal loop and destruction -----------------------------------------------------------------

std::uint32_t CWndKernel::DoModal(IWindow* owner) {
    if ((m_parent != nullptr && !m_modal) || m_host == nullptr || !IsUiThread()) {
        return 0;
    }
    // Kept alive until the loop is over, whatever destroys the node meanwhile.
    AddRef();
    CWndKernel* ownerNode = AsKernel(owner);
    ThreadWindows& thread = m_host->Thread();
    ws::UiThread& ui = thread.Ui();
    m_modal = true;
    m_endModal = false;
    ws::WindowId ownerWindow = 0;
    if (ownerNode != nullptr) {
        ownerNode->AddRef();
        m_parent = ownerNode;
        if (ownerNode->m_host != nullptr && ownerNode->m_host->IsAlive()) {
            ownerWindow = ownerNode->m_host->Window();
            ui.EnableWindow(ownerWindow, false);
        }
    }
    while (!m_endModal) {
        ws::Message message;
        if (!ui.PeekMessage(message, false)) {
            ui.WaitMessage(-1);
            continue;
        }
        // WM_QUIT ends the loop and stays for the loop outside.
        if (message.message == ws::WM_QUIT || !ui.PeekMessage(message, true)) {
            break;
        }
        thread.Dispatch(message);
    }
    if (ownerWindow != 0 && ui.IsWindow(ownerWindow)) {
        ui.EnableWindow(ownerWindow, true);
    }
    if (ownerNode != nullptr) {
        ownerNode->Release();
    }
    m_parent = nullptr;
    m_modal = false;
    const std::uint32_t result = m_modalResult;
    Release();
    return result;
}

int CWndKernel::EndWnd(std::uint32_t result) {
    m_endModal = true;
    m_modalResult = result;
    // Wakes the loop when it waits for messages.
    SendMessageW(0, 0, 0);
    Destroy();
    return 1;
}

void CWndKernel::Destroy() {
    if (m_modal && !m_endModal) {
        m_parent = nullptr;
        m_endModal = true;
        m_modalResult = 0;
        SendMessageW(0, 0, 0);
    }
    if (m_host == nullptr || !IsUiThread()) {
        return;
    }
    AddRef();
    const std::vector<CWndKernel*> children = m_children;
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        (*child)->Destroy();
    }
    if (m_parent != nullptr && !m_modal) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    Kernel()->UnregisterMouseAction(this);
    CFrameWnd* host = m_host;
    host->ForgetNode(this);
    if (host->Root() != nullptr) {
        OnDestroying();
        Deliver(WM_DESTROY, 0, 0);
        if (host->Root() == this) {
            host->SetRoot(nullptr);
            CloseHost(host);
        }
    }
    m_host = nullptr;
    m_hostWindow = 0;
    ReleaseResources();
    Release(); // the creation reference
    Release();
}

void CWndKernel::CloseHost(CFrameWnd* host) {
    if (!host->IsAlive()) {
        return;
    }
    ThreadWindows& thread = host->Thread();
    if (host != thread.MainHost()) {
        host->DestroyWindow();
        return;
    }
    // The main window takes every other window of its thread with it, and goes last.
    host->Ui().ShowWindow(host->Window(), ws::SW_HIDE);
    thread.ForEachHost([host](CFrameWnd* other) {
        if (other == host || !other->IsAlive()) {
            return;
        }
        if (CWndKernel* root = other->Root()) {
            root->Destroy();
        } else {
            other->DestroyWindow();
        }
    });
    if (thread.IsOnlyHost(host)) {
        host->DestroyWindow();
    }
}

} // namespace BrimbleUI
