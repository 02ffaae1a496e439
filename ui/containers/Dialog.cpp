// CDialog: a container with the behaviour of a dialog window.

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleContainer.h"
#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/FrameWnd.h"
#include "ui/framework/WndKernel.h"

#include <cstdlib>
#include <string_view>

namespace BrimbleUI {

namespace {

// How close to an edge a point counts as on the border, beyond the border's own width.
constexpr int kBorderSlack = 5;

// Yields the frame window hosting the node only when the node is a kernel window, its host is
// alive and the caller runs on the node's UI thread. Otherwise it yields null, and callers then
// skip every host call.
CFrameWnd* HostOf(IWindow* node) {
    CWndKernel* kernel = AsKernel(node);
    CFrameWnd* host = kernel != nullptr ? kernel->Host() : nullptr;
    return host != nullptr && host->IsAlive() && kernel->IsUiThread() ? host : nullptr;
}

// A dialog opened by a command of another one; once its window exists, it goes with it.
class CSpawnedDialog final : public CDialog {
public:
    // The base result is kept before the self-deletion, because nothing of this object may be
    // touched after delete this.
    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override {
        const LRESULT result = CDialog::ProcessMessage(message, wParam, lParam, handled);
        if (message == WM_DESTROY && m_ownsItself) {
            delete this;
        }
        return result;
    }
    // Set only after Create succeeded, so a dialog whose Create failed is still deleted by its
    // creator (see OnShowMenu).
    void OwnItself() { m_ownsItself = true; }

private:
    bool m_ownsItself = false;
};

} // namespace

// The container part is copied first, then the dialog's own settings. m_menu is not among them, so
// no two dialogs share one menu to destroy.
CDialog::CDialog(const CDialog& other) : CContainer(other) {
    CopySettings(other);
}

CDialog& CDialog::operator=(const CDialog& other) {
    if (this != &other) {
        CContainer::operator=(other);
        CopySettings(other);
    }
    return *this;
}

void CDialog::CopySettings(const CDialog& other) {
    m_captionHeight = other.m_captionHeight;
    m_borderLeft = other.m_borderLeft;
    m_borderTop = other.m_borderTop;
    m_borderRight = other.m_borderRight;
    m_borderBottom = other.m_borderBottom;
    m_curPage = other.m_curPage;
    m_itemsPerPage = other.m_itemsPerPage;
    m_itemCount = other.m_itemCount;
    // The menu stays with the dialog that loaded it.
}

// Releases the menu that OnShowMenu1 may have loaded. OnClose nulls it after destroying it, so it
// is never destroyed twice.
CDialog::~CDialog() {
    if (m_menu != nullptr) {
        m_menu->Destroy();
    }
}

LRESULT CDialog::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam, int& handled) {
    switch (message) {
    // Claimed here with result 0, so CContainer::ProcessMessage never sees WM_CREATE.
    case WM_CREATE:
        handled = 1;
        return 0;
    case WM_COMMAND: {
        // Menus' item ids are no control names.
        if (wParam != 0 || lParam == 0 || IsMenuItemId(lParam)) {
            break;
        }
        // Buttons send WM_COMMAND with wParam 0 and their name's characters as lParam (see
        // CButton::Click). Menus send their chosen item id the same way, which the check above
        // filters out.
        const std::u16string_view control = reinterpret_cast<const char16_t*>(lParam);
        handled = 1;
        if (control == u"Close") {
            OnClose();
        } else if (control == u"Min") {
            OnMin();
        } else if (control == u"BtTest") {
            OnShowMenu();
        } else if (control == u"BtTest1") {
            OnShowMenu1();
        } else if (control == u"OpenBoard") {
            OnOpenBoard();
        } else {
            // An unknown name returns 0 unhandled without reaching CContainer::ProcessMessage.
            handled = 0;
        }
        return 0;
    }
    case UIM_HITTEST:
        handled = 1;
        return HitTest(POINT{LParamX(lParam), LParamY(lParam)});
    case UIM_PAGERPREV:
        handled = 1;
        OnPrePage(reinterpret_cast<IWindow*>(lParam));
        return 0;
    case UIM_PAGERNEXT:
        handled = 1;
        OnNextPage(reinterpret_cast<IWindow*>(lParam));
        return 0;
    case UIM_PAGERINIT:
        handled = 1;
        OnPageCtrlInit(reinterpret_cast<IWindow*>(lParam));
        return 0;
    default:
        break;
    }
    return CContainer::ProcessMessage(message, wParam, lParam, handled);
}

// The caption band is tested first: between the left and right borders, from m_borderTop down
// m_captionHeight pixels. After that, a window without UIWS_RESIZING, or a maximized one, is all
// client. Otherwise the edges count within their border plus kBorderSlack. For example, with
// m_borderLeft 4 a point at x 7 is on the left edge, since 7 < 9. Top is checked before bottom, so
// in a very short window top wins.
unsigned CDialog::HitTest(POINT point) {
    RECT client{};
    GetClientRect(&client);
    const int width = RectWidth(client);
    const int height = RectHeight(client);
    if (point.x >= m_borderLeft && point.x < width - m_borderRight && point.y >= m_borderTop &&
        point.y < m_borderTop + m_captionHeight) {
        return HTCAPTION;
    }
    CFrameWnd* host = HostOf(m_pWnd);
    const bool zoomed = host != nullptr && host->Ui().IsZoomed(host->Window());
    if ((GetStyle() & UIWS_RESIZING) == 0 || zoomed) {
        return HTCLIENT;
    }
    // std::abs also counts points slightly outside the window (negative x or y) as on the edge.
    const bool left = std::abs(point.x) < m_borderLeft + kBorderSlack;
    const bool right = std::abs(width - point.x) < m_borderRight + kBorderSlack;
    if (std::abs(point.y) < m_borderTop + kBorderSlack) {
        return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    }
    if (std::abs(height - point.y) < m_borderBottom + kBorderSlack) {
        return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
    }
    return left ? HTLEFT : right ? HTRIGHT : HTCLIENT;
}

// The menu is nulled after Destroy so the destructor does not destroy it again.
void CDialog::OnClose() {
    if (m_menu != nullptr) {
        m_menu->Destroy();
        m_menu = nullptr;
    }
    Destroy();
}

// UIM_SHOWSTATE is sent to the dialog itself even when there is no usable host.
void CDialog::OnMin() {
    if (CFrameWnd* host = HostOf(m_pWnd)) {
        host->Ui().ShowWindow(host->Window(), ws::SW_SHOWMINIMIZED);
    }
    SendMessageW(UIM_SHOWSTATE, 0, ws::SW_SHOWMINIMIZED);
}

void CDialog::Show(int cmdShow) {
    if (CFrameWnd* host = HostOf(m_pWnd)) {
        host->Ui().ShowWindow(host->Window(), cmdShow);
    }
    SendMessageW(UIM_SHOWSTATE, 0, cmdShow);
}

// Unlike HostOf, this does not check liveness or the thread. It gives 0 only when there is no
// kernel or no host.
HWND CDialog::GetHwnd() {
    CWndKernel* kernel = AsKernel(m_pWnd);
    CFrameWnd* host = kernel != nullptr ? kernel->Host() : nullptr;
    return host != nullptr ? host->Window() : 0;
}

// Gives 1 only when the host is usable, the title is non-null and SetWindowTitle reports success.
int CDialog::SetWindowTextW(const char16_t* title) {
    CFrameWnd* host = HostOf(m_pWnd);
    return host != nullptr && title != nullptr &&
                   host->Ui().SetWindowTitle(host->Window(), std::u16string(title))
               ? 1
               : 0;
}

unsigned CDialog::MessageBoxW(IWindow* /*owner*/, const char16_t* /*text*/,
                              const char16_t* /*caption*/, unsigned /*type*/) {
    return 0;
}

// ---- pages --------------------------------------------------------------------------------------

unsigned CDialog::TotalPage() const {
    // Rounds up: 25 items at 10 per page give 2 + 1 = 3 pages. Zero items per page gives 0 pages
    // and avoids a division by zero.
    if (m_itemsPerPage == 0) {
        return 0;
    }
    return m_itemCount / m_itemsPerPage + (m_itemCount % m_itemsPerPage != 0 ? 1 : 0);
}

// With no pages the last index is 0, so ToNextPage never moves past page 0.
unsigned CDialog::LastPageIndex() const {
    const unsigned pages = TotalPage();
    return pages > 0 ? pages - 1 : 0;
}

void CDialog::ToPrevPage() {
    // Stops at page 0 instead of stepping below it.
    if (m_curPage > 0) {
        --m_curPage;
    }
}

void CDialog::ToNextPage() {
    if (m_curPage < LastPageIndex()) {
        ++m_curPage;
    }
}

// Pagers are told the page 1-based: index 2 is sent as 3.
void CDialog::OnPrePage(IWindow* pager) {
    ToPrevPage();
    if (pager != nullptr) {
        pager->SendMessageW(UIM_SETCURPAGE, 0, static_cast<LPARAM>(m_curPage) + 1);
    }
}

void CDialog::OnNextPage(IWindow* pager) {
    ToNextPage();
    if (pager != nullptr) {
        pager->SendMessageW(UIM_SETCURPAGE, 0, static_cast<LPARAM>(m_curPage) + 1);
    }
}

// The pager receives the page count from TotalPage, 0 when m_itemsPerPage is 0.
void CDialog::OnPageCtrlInit(IWindow* pager) {
    if (pager != nullptr) {
        pager->SendMessageW(UIM_SETPAGECOUNT, 0, static_cast<LPARAM>(TotalPage()));
    }
}

// ---- built-in commands --------------------------------------------------------------------------

void CDialog::OnShowMenu1() {
    // Loaded on the first use and kept for later ones, until OnClose or the destructor releases
    // it.
    if (m_menu == nullptr) {
        m_menu = CBrimbleApp::Instance().LoadMenuW(u"MainDlg.xml", u"SettingMenu");
    }
    IWindow* button = GetChild(u"BtTest1");
    if (m_menu == nullptr || button == nullptr) {
        return;
    }
    RECT rect{};
    button->GetWindowRect(&rect);
    // Opens at the button's bottom-left in screen coordinates (from GetWindowRect), with this
    // dialog's window as the owner that receives the chosen item.
    m_menu->TrackPopup(rect.left, rect.bottom, m_pWnd);
}

void CDialog::OnShowMenu() {
    // The new dialog is deleted here if Create fails. Otherwise OwnItself makes it delete itself
    // on WM_DESTROY, so no pointer to it is kept.
    auto* dialog = new CSpawnedDialog;
    if (dialog->Create(nullptr, nullptr, u"MainDlg.xml", u"Frame", u"MainDlg", nullptr) == 0) {
        delete dialog;
        return;
    }
    dialog->OwnItself();
    static_cast<CDialog*>(dialog)->Show(ws::SW_SHOW);
}

} // namespace BrimbleUI
