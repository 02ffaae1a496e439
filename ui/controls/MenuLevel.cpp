/*
 * Shows one level of a pop-up menu in a topmost pop-up window of its own. Open measures the rows,
 * places the window on the screen and installs this object as the window's filter; ProcessMessage
 * then turns pointer and timer messages into calls on the owning CBrimbleMenu: PressedAt, Click,
 * CloseBeyond and OpenSubMenu. Hit tests, item rectangles and painting all read m_metrics, which
 * only Open fills. SetHover keeps at most one delay timer. When that timer fires, deeper levels
 * close and the hovered item's sub-menu opens. Close destroys the window and releases it, and the
 * destructor calls Close.
 */
#include "ui/controls/MenuLevel.h"

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/BrimbleMenu.h"
#include "ui/framework/FrameWnd.h"
#include "ui/framework/SystemKernel.h"
#include "ui/framework/ThreadWindows.h"
#include "ui/framework/WndKernel.h"
#include "ui/resources/TextPainter.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// A hovered item opens its sub-menu after this long.
constexpr unsigned kSubMenuDelayMs = 300;
// The height of a separator row, and the smallest height of an item row.
constexpr int kSeparatorHeight = 7;
constexpr int kMinItemHeight = 20;
// Space added around the columns and to the text height of a row.
constexpr int kPadding = 8;
constexpr int kMinIconColumn = 16;
// The text colour of disabled items, used whatever the style says.
constexpr Color kDisabledText{128, 128, 128, 255};

// The widest image among the checked icon and all item icons. The icon column is sized from it, so
// every text starts at the same x.
int MaxImageWidth(const MenuInfo& info) {
    int widest = info.checkedIcon ? info.checkedIcon->GetWidth() : 0;
    for (const MenuItemInfo& item : info.items) {
        widest = std::max(widest, item.icon ? item.icon->GetWidth() : 0);
    }
    return widest;
}

} // namespace

CMenuLevel::CMenuLevel(CBrimbleMenu& menu, std::shared_ptr<MenuInfo> info, int depth)
    : m_menu(menu), m_info(std::move(info)), m_depth(depth) {}

CMenuLevel::~CMenuLevel() {
    Close();
}

CMenuLevel::Metrics CMenuLevel::Measure() const {
    Metrics metrics;
    const MenuInfo& info = *m_info;
    metrics.textHeight = MeasureText(info.font.Get(), u"Ag").height;
    // Example: the widest icon is 12 pixels, giving max(16, 12) + 8 = 24; a 24-pixel icon gives
    // 32.
    metrics.iconColumn = std::max(kMinIconColumn, MaxImageWidth(info)) + kPadding;
    const int arrow = std::max(info.normal.arrow ? info.normal.arrow->GetWidth() : 0,
                               info.selected.arrow ? info.selected.arrow->GetWidth() : 0);
    // Example: an arrow 10 pixels wide gives max(10, 8) + 8 = 18; with no arrow the column is 16.
    metrics.arrowColumn = std::max(arrow, kPadding) + kPadding;
    int widestText = 0;
    int top = 0;
    for (const MenuItemInfo& item : info.items) {
        // Example: with a text height of 14, a text row is max(22, icon + 4, 20) = 22, so text,
        // separator, text gives tops of 0, 22, 29 and 51.
        metrics.tops.push_back(top);
        if (item.separator) {
            top += kSeparatorHeight;
            continue;
        }
        widestText = std::max(widestText, MeasureText(info.font.Get(), item.text).width);
        const int icon = item.icon ? item.icon->GetHeight() : 0;
        top += std::max({metrics.textHeight + kPadding, icon + 4, kMinItemHeight});
    }
    // The extra entry is the bottom of the last row, so tops has one more entry than there are
    // items; a menu with no items gives {0}.
    metrics.tops.push_back(top);
    // Margins are not included here; Open adds them to the window size.
    metrics.width = metrics.iconColumn + widestText + kPadding + metrics.arrowColumn;
    return metrics;
}

bool CMenuLevel::Open(POINT at, const RECT* beside, IWindow* owner) {
    m_metrics = Measure();
    const MarginInfo& margins = m_info->margins;
    const int width = margins.left + m_metrics.width + margins.right;
    const int height = margins.top + m_metrics.tops.back() + margins.bottom;
    // Stays on the screen: a sub-menu that does not fit to the right opens to the left of its
    // item, anything else moves back in.
    RECT screen{0, 0, 0, 0};
    if (ThreadWindows* thread = ThreadWindows::Current(false)) {
        screen = thread->Ui().ScreenRect();
    }
    // When there is no thread or the screen rectangle is empty, the window stays at the position
    // it was given.
    if (RectWidth(screen) > 0) {
        if (at.x + width > screen.right) {
            // Example: the screen's right edge is 1920, at.x is 1800 and width is 200. A sub-menu
            // whose item starts at 1790 moves to 1590, and a top level moves to 1720.
            at.x = beside != nullptr ? beside->left - width : screen.right - width;
        }
        at.x = std::max(at.x, screen.left);
        // The min is applied before the max, so a menu taller than the screen keeps its top on the
        // screen.
        at.y = std::max(screen.top, std::min(at.y, screen.bottom - height));
    }
    auto* kernel = static_cast<CSystemKernel*>(CBrimbleApp::Instance().SystemKernel());
    // Passing `this` as the filter routes the window's messages to ProcessMessage.
    m_node = AsKernel(kernel->CreatePopup(UIWC_WINDOW, UIWS_NOAPPWND | UIWS_TOPMOST, this, u"Menu",
                                          RECT{at.x, at.y, at.x + width, at.y + height}, owner));
    if (m_node == nullptr) {
        return false;
    }
    // This reference is held until Close releases it.
    m_node->AddRef();
    if (m_info->background) {
        // The window is given a copy of the background, not the one kept in MenuInfo.
        m_node->SendMessageW(UIM_SETBACKGROUND, 0,
                             reinterpret_cast<LPARAM>(m_info->background->Copy()));
    }
    // Each field of this RECT carries the margin of one edge; it does not describe a rectangle.
    const RECT inner{margins.left, margins.top, margins.right, margins.bottom};
    m_node->SendMessageW(UIM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&inner));
    m_node->InvalidateRect(nullptr);
    return true;
}

void CMenuLevel::Close() {
    if (m_node == nullptr) {
        return;
    }
    // m_node is cleared before Destroy, so a Close reached again while the window is being
    // destroyed returns at once and does not release twice.
    CWndKernel* node = m_node;
    m_node = nullptr;
    m_timer = 0;
    node->Destroy();
    node->Release();
}

bool CMenuLevel::Contains(POINT screen) const {
    if (m_node == nullptr) {
        return false;
    }
    RECT window{};
    m_node->GetWindowRect(&window);
    return RectContains(window, screen);
}

int CMenuLevel::ItemAt(POINT client) const {
    // Points left or right of the item width, and points above or below all rows, give -1. A
    // separator's row gives its own index.
    if (client.x < 0 || client.x >= m_metrics.width) {
        return -1;
    }
    // The rows are half-open: with tops of 0, 22, 29 and 51, y = 22 falls in row 1.
    for (size_t index = 0; index + 1 < m_metrics.tops.size(); ++index) {
        if (client.y >= m_metrics.tops[index] && client.y < m_metrics.tops[index + 1]) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

RECT CMenuLevel::ItemScreenRect(int index) const {
    // Precondition: index is an item index. Without a window the rectangle stays in client
    // coordinates.
    RECT rect{0, m_metrics.tops[static_cast<size_t>(index)], m_metrics.width,
              m_metrics.tops[static_cast<size_t>(index) + 1]};
    if (m_node != nullptr) {
        m_node->ClientToScreen(&rect);
    }
    return rect;
}

void CMenuLevel::SetHover(int index, bool openLater) {
    if (m_node == nullptr) {
        return;
    }
    if (index != m_hover) {
        m_hover = index;
        m_node->InvalidateRect(nullptr);
    }
    // Any pending timer is killed, so the delay starts again whenever the hover changes.
    if (m_timer != 0) {
        m_node->KillTimer(m_timer);
        m_timer = 0;
    }
    if (openLater && index >= 0) {
        m_timer = m_node->SetTimer(kSubMenuDelayMs);
    }
}

int CMenuLevel::NextItem(int step) const {
    const auto count = static_cast<int>(m_info->items.size());
    int index = m_hover;
    for (int tried = 0; tried < count; ++tried) {
        // Wraps around: with 4 items, hover 3 and step 1 give 0, and no hover with step -1 gives
        // 3. After count tries with no enabled, non-separator item found, the result is -1.
        index = index < 0 ? (step > 0 ? 0 : count - 1) : (index + step + count) % count;
        const MenuItemInfo& item = m_info->items[static_cast<size_t>(index)];
        if (!item.separator && item.enabled) {
            return index;
        }
    }
    return -1;
}

LRESULT CMenuLevel::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                   int& handled) {
    const POINT point{LParamX(lParam), LParamY(lParam)};
    switch (message) {
    case UIM_PAINT:
        handled = 1;
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_MOUSEMOVE:
        handled = 1;
        // Moving on an item: whatever was open beyond this level closes after the same delay
        // that opens the item's own sub-menu.
        if (const int index = ItemAt(point); index != m_hover) {
            // Off the items the index is -1: nothing is hovered, no timer starts, and open deeper
            // levels stay open.
            SetHover(index, index >= 0);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        handled = 1;
        // Presses inside are acted on at the release; the others come from anywhere on the
        // screen, told to the outermost level.
        if (m_node != nullptr && !RectContains(m_node->ClientRect(), point)) {
            POINT screen = point;
            m_node->ClientToScreen(&screen);
            m_menu.PressedAt(screen);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        handled = 1;
        // Releases outside the client area, or off every row, choose nothing.
        if (m_node != nullptr && RectContains(m_node->ClientRect(), point)) {
            if (const int index = ItemAt(point); index >= 0) {
                m_menu.Click(m_depth, index);
            }
        }
        return 0;
    case UIM_TIMER:
        // Checking that m_timer is nonzero keeps a zero wParam from matching when no timer is
        // pending.
        if (wParam == m_timer && m_timer != 0) {
            handled = 1;
            m_node->KillTimer(m_timer);
            m_timer = 0;
            // Deeper levels close first, so the sub-menu of an item hovered earlier goes away; an
            // item without a sub-menu only closes them.
            m_menu.CloseBeyond(m_depth);
            if (m_hover >= 0 && m_info->items[static_cast<size_t>(m_hover)].subMenu) {
                m_menu.OpenSubMenu(m_depth, m_hover);
            }
            return 0;
        }
        return 0;
    case WM_DESTROY:
        m_timer = 0;
        return 0;
    default:
        return 0;
    }
}

void CMenuLevel::Paint(HDC dc) {
    if (dc == nullptr) {
        return;
    }
    for (size_t index = 0; index < m_info->items.size(); ++index) {
        // Relies on Open having measured this same item list.
        const RECT row{0, m_metrics.tops[index], m_metrics.width, m_metrics.tops[index + 1]};
        PaintItem(dc, static_cast<int>(index), row);
    }
}

void CMenuLevel::PaintItem(HDC dc, int index, const RECT& row) {
    const MenuInfo& info = *m_info;
    const MenuItemInfo& item = info.items[static_cast<size_t>(index)];
    if (item.separator) {
        if (info.separator) {
            const int middle = (row.top + row.bottom) / 2;
            const RECT line{row.left + m_metrics.iconColumn, middle - 1, row.right - kPadding,
                            middle + 1};
            info.separator->Draw(dc, &line, 1);
        }
        return;
    }
    // A hovered disabled item keeps the normal style.
    const bool selected = index == m_hover && item.enabled;
    const MenuItemStyle& style = selected ? info.selected : info.normal;
    if (style.background) {
        style.background->Draw(dc, &row, 1);
    }
    // The checked icon replaces the item's icon only when the skin provides one; otherwise a
    // checked item shows its own icon.
    IImage* mark = item.checked && info.checkedIcon ? info.checkedIcon.Get() : item.icon.Get();
    if (mark != nullptr) {
        // Centred in the icon column: a 16-pixel icon in a 24-pixel column starts 4 pixels in.
        mark->DrawAt(dc, row.left + (m_metrics.iconColumn - mark->GetWidth()) / 2,
                     row.top + (RectHeight(row) - mark->GetHeight()) / 2, 0);
    }
    if (item.subMenu && style.arrow) {
        style.arrow->DrawAt(dc, row.right - kPadding - style.arrow->GetWidth(),
                            row.top + (RectHeight(row) - style.arrow->GetHeight()) / 2, 0);
    }
    // Grey when disabled; otherwise the style's colour if one was loaded; otherwise opaque black.
    SetTextColor(dc, !item.enabled    ? kDisabledText
                     : style.hasColor ? style.textColor
                                      : Color{0, 0, 0, 255});
    // The text fills the space between the icon and arrow columns and ends in an ellipsis when it
    // does not fit.
    const RECT text{row.left + m_metrics.iconColumn, row.top, row.right - m_metrics.arrowColumn,
                    row.bottom};
    DrawText(dc, info.font.Get(), item.text, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

} // namespace BrimbleUI
