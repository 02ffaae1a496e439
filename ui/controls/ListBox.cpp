/*
 * Runs a list box that works alone or as a combo box's drop-down popup. The items live in m_items,
 * and m_top, m_selected, m_hover and m_pressedRow are indices into it (-1 for none). Insertions
 * and deletions shift these indices so they stay with their items. Changes to items, font, row
 * height or maximum height go through ItemsChanged: FitToItems resizes the window under UILS_FIX,
 * then UpdateScroll shows or hides the attached vertical bar and clamps m_top. A click needs the
 * press and the release on the same row; in a drop-down it reports to the combo box and closes the
 * list. CreateListBox reads the XML and configures the list through the same messages a program
 * sends.
 */
#include "ui/controls/ListBox.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"
#include "ui/controls/Scroll.h"
#include "ui/controls/StyleWords.h"
#include "ui/resources/TextPainter.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// With "Multiple" the text starts after a check area this much wider than a row is high.
constexpr int kCheckAreaExtra = 10;
// The gap between an item's image and its text.
constexpr int kImageGap = 10;
// Sizes travel in 16 bits.
constexpr int kLargestSize = 32767;

// WPARAM is unsigned, so only the upper bound needs clamping: 40000 becomes 32767.
int Clamp16(WPARAM value) {
    return static_cast<int>(std::min<WPARAM>(value, kLargestSize));
}

} // namespace

LRESULT CListBox::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                 int& handled) {
    handled = 1;
    switch (message) {
    case UIM_LIST_ATTACHSCROLL:
        // Any wParam other than UISB_ATTACH_HORZ attaches into the vertical slot, which is the
        // only bar the rest of this code reads.
        if (!AttachScrollBar(*this, wParam == UISB_ATTACH_HORZ ? m_horizontal : m_vertical, wParam,
                             reinterpret_cast<IWindow*>(lParam))) {
            return 0;
        }
        UpdateScroll();
        return 1;
    case UIM_LIST_SETFONT:
        m_font = SkinRef<IFont>::Share(reinterpret_cast<IFont*>(lParam));
        ItemsChanged();
        return 1;
    case UIM_LIST_SETCOLORS:
        // The count in wParam must be exactly 2 (normal, then select); otherwise nothing changes
        // and 0 is returned.
        if (const auto* colors = reinterpret_cast<const Color*>(lParam);
            wParam == 2 && colors != nullptr) {
            m_normalColor = colors[0];
            m_selectColor = colors[1];
            InvalidateRect(nullptr);
            return 1;
        }
        return 0;
    case UIM_LIST_SETITEMHEIGHT:
        m_itemHeight = Clamp16(wParam);
        ItemsChanged();
        return 1;
    case UIM_LIST_ADDITEM:
        return AddItem(reinterpret_cast<const ListItemInfo*>(lParam));
    case UIM_LIST_SETITEMDATA:
        if (!Has(static_cast<int>(wParam))) {
            return 0;
        }
        m_items[wParam].data = static_cast<std::int32_t>(lParam);
        return 1;
    case UIM_LIST_SETLOOKS:
        // wParam carries the check icon and lParam the selection bar; a null one simply goes
        // undrawn in Paint.
        m_checkIcon = SkinRef<IBackground>::Share(reinterpret_cast<IBackground*>(wParam));
        m_selectBar = SkinRef<IBackground>::Share(reinterpret_cast<IBackground*>(lParam));
        InvalidateRect(nullptr);
        return 1;
    case UIM_LIST_SETMAXHEIGHT:
        m_maxHeight = Clamp16(wParam);
        ItemsChanged();
        return 1;
    case UIM_LIST_GETSEL:
        return m_selected;
    case UIM_LIST_SETSEL:
        // An out-of-range index clears the selection to -1, and unlike a user choice no
        // UILN_SELCHANGE is sent.
        m_selected = Has(static_cast<int>(wParam)) ? static_cast<int>(wParam) : -1;
        InvalidateRect(nullptr);
        return 1;
    case UIM_LIST_GETITEMTEXT:
        return Has(static_cast<int>(wParam))
                   ? reinterpret_cast<LRESULT>(m_items[wParam].text.c_str())
                   : 0;
    case UIM_LIST_GETITEMDATA:
        return Has(static_cast<int>(wParam)) ? m_items[wParam].data : 0;
    case UIM_LIST_GETCOUNT:
        return ItemCount();
    case UIM_LIST_GETCHECK:
        return Has(static_cast<int>(wParam)) && m_items[wParam].checked ? 1 : 0;
    case UIM_LIST_DELETEITEM:
        // The index arrives in lParam, not wParam as in the other item messages.
        DeleteItem(static_cast<int>(lParam));
        return 0;
    case UIM_LIST_SETITEMIMAGE:
        if (!Has(static_cast<int>(wParam)) || lParam == 0) {
            return 0;
        }
        // Only the name is stored; Paint looks it up in m_images, so a name with no entry draws no
        // image.
        m_items[wParam].image = reinterpret_cast<const char16_t*>(lParam);
        InvalidateRect(nullptr);
        return 1;
    case UIM_SETIMAGELIST:
        SetImageList(reinterpret_cast<const std::map<std::u16string, IBackground*>*>(lParam));
        return 1;
    case UIM_QUERYTABSTOP:
        return 1;
    case UIM_PAINT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_VSCROLL:
        // The low word is the scroll code and the high word the thumb position used by
        // SB_THUMBPOSITION and SB_THUMBTRACK.
        OnVScroll(LowWord(wParam), static_cast<int>(HighWord(wParam)));
        return 0;
    case WM_MOUSEWHEEL:
        if (m_vertical != nullptr) {
            // Each wheel message moves one row whatever its size: a delta of 120 moves m_top up by
            // one, a negative delta moves it down by one.
            const auto delta = static_cast<std::int16_t>(HighWord(wParam));
            ScrollTo(m_top + (delta > 0 ? -1 : 1));
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A double click is treated as another press, so the release that follows it can click
        // again.
        OnButtonDown(POINT{LParamX(lParam), LParamY(lParam)});
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(POINT{LParamX(lParam), LParamY(lParam)});
        return 0;
    case WM_RBUTTONDOWN: {
        // A press and a release at once.
        const POINT point{LParamX(lParam), LParamY(lParam)};
        OnButtonDown(point);
        // The release is only run if Host() still returns a window after the press.
        if (Host() != nullptr) {
            OnButtonUp(point);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        OnMouseMove(POINT{LParamX(lParam), LParamY(lParam)});
        return 0;
    case WM_MOUSELEAVE:
        // Falls through to CWndKernel after clearing the hover, so the base class also handles the
        // leave.
        SetHover(-1);
        break;
    case WM_CAPTURECHANGED:
        // Losing capture drops the pending press, so a later release is not taken as a click.
        m_pressed = false;
        return 0;
    case WM_KEYDOWN:
        if (OnKey(wParam)) {
            return 0;
        }
        break;
    case WM_SHOWWINDOW:
        // A drop-down hears of presses anywhere while it is open.
        if (IsDropDown()) {
            // While shown, the drop-down registers for presses anywhere; when hidden, it
            // unregisters and clears the hover.
            if (wParam != 0) {
                RegisterMouseAction();
            } else {
                UnregisterMouseAction();
                SetHover(-1);
            }
        }
        break;
    case WM_SIZE: {
        // The base class runs first so that FitToItems and UpdateScroll read the new client size.
        const LRESULT result = CWndKernel::ProcessMessage(message, wParam, lParam, handled);
        FitToItems();
        UpdateScroll();
        return result;
    }
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

// ---- items --------------------------------------------------------------------------------------

LRESULT CListBox::AddItem(const ListItemInfo* info) {
    // Returns the index the item landed at, or -1 when there is no info.
    if (info == nullptr) {
        return -1;
    }
    Item item;
    // Null text or image names are stored as empty strings.
    item.text = info->text != nullptr ? info->text : u"";
    item.image = info->image != nullptr ? info->image : u"";
    // Any index outside the list, such as the -1 the factory passes, appends: with 3 items, -1
    // gives index 3.
    const int index = Has(info->index) ? info->index : ItemCount();
    m_items.insert(m_items.begin() + index, std::move(item));
    // The selected and hovered rows keep their items.
    if (m_selected >= index) {
        ++m_selected;
    }
    if (m_hover >= index) {
        ++m_hover;
    }
    ItemsChanged();
    return index;
}

void CListBox::DeleteItem(int index) {
    if (!Has(index)) {
        return;
    }
    m_items.erase(m_items.begin() + index);
    // The selection stays with its item, or goes with it: it never points past the end.
    const auto follow = [index](int& row) {
        if (row == index) {
            row = -1;
        } else if (row > index) {
            --row;
        }
    };
    follow(m_selected);
    follow(m_hover);
    follow(m_pressedRow);
    ItemsChanged();
}

void CListBox::SetImageList(const std::map<std::u16string, IBackground*>* images) {
    // The caller's map is not kept: each non-null entry is copied into m_images under the same
    // name, and null entries are skipped.
    m_images.clear();
    if (images != nullptr) {
        for (const auto& [name, image] : *images) {
            if (image != nullptr) {
                m_images[name] = SkinRef<IBackground>::Share(image);
            }
        }
    }
    InvalidateRect(nullptr);
}

void CListBox::ItemsChanged() {
    FitToItems();
    UpdateScroll();
    InvalidateRect(nullptr);
}

// ---- geometry and scrolling ---------------------------------------------------------------------

int CListBox::RowsThatFit() const {
    // Only whole rows count: a client 100 high with rows of 24 fits 4, and a row height of 0 fits
    // none.
    return m_itemHeight > 0 ? RectHeight(ClientRect()) / m_itemHeight : 0;
}

int CListBox::LargestTop() const {
    // With 10 items and 4 rows fitting, the top row can go no lower than 6.
    return std::max(0, ItemCount() - RowsThatFit());
}

bool CListBox::BarShown() const {
    return m_vertical != nullptr && m_vertical->IsVisible();
}

RECT CListBox::RowArea() const {
    RECT area = ClientRect();
    if (BarShown()) {
        // The bar sits inside the client area on the right, so rows are narrowed by its width but
        // never below zero.
        area.right = std::max(area.left, area.right - RectWidth(m_vertical->Rect()));
    }
    return area;
}

int CListBox::RowAt(POINT point) const {
    const RECT area = RowArea();
    if (!RectContains(area, point) || m_itemHeight <= 0) {
        return -1;
    }
    // With m_top 3, a point 50 below the top and rows of 24, the row is 3 + 2 = 5; a point in a
    // partial row under the last full row gives -1.
    const int row = m_top + (point.y - area.top) / m_itemHeight;
    return Has(row) && row - m_top < RowsThatFit() ? row : -1;
}

void CListBox::UpdateScroll() {
    const int rows = RowsThatFit();
    // The bar appears only when the items outnumber the rows that fit. Its range is the item count
    // and its page is the visible rows; a bar that was hidden starts again at the top.
    if (ItemCount() > rows && m_vertical != nullptr) {
        m_vertical->SendMessageW(UIM_SCROLL_SETMAX, static_cast<WPARAM>(ItemCount()), 0);
        m_vertical->SendMessageW(UIM_SCROLL_SETPAGE, static_cast<WPARAM>(rows), 0);
        if (!m_vertical->IsVisible()) {
            m_top = 0;
            m_vertical->SendMessageW(UIM_SCROLL_SETPOS, 0, 0);
            m_vertical->ShowWindow(1, 0);
        }
    } else {
        if (m_vertical != nullptr) {
            m_vertical->ShowWindow(0, 0);
        }
        // Everything fits, so there is nothing to scroll.
        m_top = 0;
    }
    // A resize can shrink the largest top, for example from 6 to 2, so m_top is clamped again.
    m_top = std::clamp(m_top, 0, LargestTop());
    InvalidateRect(nullptr);
}

void CListBox::ScrollTo(int top) {
    // The bar's thumb is moved to match the clamped top, so list and bar stay in step.
    m_top = std::clamp(top, 0, LargestTop());
    if (m_vertical != nullptr) {
        m_vertical->SendMessageW(UIM_SCROLL_SETPOS, static_cast<WPARAM>(m_top), 0);
    }
    InvalidateRect(nullptr);
}

void CListBox::OnVScroll(unsigned code, int position) {
    switch (code) {
    // Line up and page up both move a single row.
    case SB_LINEUP:
    case SB_PAGEUP:
        ScrollTo(m_top - 1);
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ScrollTo(position);
        break;
    case SB_TOP:
        ScrollTo(0);
        break;
    case SB_BOTTOM:
        ScrollTo(LargestTop());
        break;
    case SB_ENDSCROLL:
        break;
    // Line down, page down and any other code move one row down.
    default:
        ScrollTo(m_top + 1);
        break;
    }
}

void CListBox::FitToItems() {
    // Without UILS_FIX the window keeps the size it was given.
    if ((Style() & UILS_FIX) == 0) {
        return;
    }
    const MarginInfo& margins = Margins();
    // Starting from the current client width means the list only grows to fit its widest text and
    // never shrinks narrower.
    int widest = RectWidth(ClientRect());
    for (const Item& item : m_items) {
        widest = std::max(widest, MeasureText(m_font.Get(), item.text).width);
    }
    // Computed in long long because up to 32767 per row times many items can pass int. With
    // UILS_MAXHEIGHT the height is capped at m_maxHeight.
    long long height = static_cast<long long>(ItemCount()) * m_itemHeight;
    if ((Style() & UILS_MAXHEIGHT) != 0 && m_maxHeight > 0) {
        height = std::min<long long>(height, m_maxHeight);
    }
    const int width = std::clamp(widest + margins.left + margins.right, 0, kLargestSize);
    const int fitHeight = static_cast<int>(
        std::clamp<long long>(height + margins.top + margins.bottom, 0, kLargestSize));
    // Only a real change calls SetWindowPos; the WM_SIZE it causes calls FitToItems again, and the
    // equal size then stops the loop. For example, 5 rows of 24 plus margins of 2 and 2 give a
    // height of 124.
    if (width != RectWidth(Rect()) || fitHeight != RectHeight(Rect())) {
        SetWindowPos(nullptr, 0, 0, width, fitHeight, UISWP_NOMOVE | UISWP_NOZORDER);
    }
}

// ---- input --------------------------------------------------------------------------------------

void CListBox::OnButtonDown(POINT point) {
    // A drop-down does not take the focus when pressed.
    if (!IsDropDown()) {
        SetFocus();
    }
    if (!RectContains(ClientRect(), point)) {
        // A drop-down hears of presses outside it: one outside its combo box closes it.
        if (IsDropDown()) {
            POINT screen = point;
            // The owner's rect is in screen coordinates, so the point is converted; a press on the
            // combo box itself leaves the list open.
            ClientToScreen(&screen);
            RECT owner{};
            CompositeOwner()->GetWindowRect(&owner);
            if (!RectContains(owner, screen)) {
                CloseDropDown();
            }
        }
        return;
    }
    // Capture makes the release arrive here even if the pointer has left the list.
    SetCapture();
    m_pressed = true;
    // A press on empty space below the items records -1, which no release can match.
    m_pressedRow = RowAt(point);
}

void CListBox::OnButtonUp(POINT point) {
    if (!m_pressed) {
        return;
    }
    m_pressed = false;
    RECT window{};
    GetWindowRect(&window);
    POINT screen = point;
    ClientToScreen(&screen);
    // A release outside the window cancels the press and gives up capture without clicking.
    if (!RectContains(window, screen)) {
        ReleaseCapture();
        return;
    }
    const int row = RowAt(point);
    // The press and the release must be on the same row: dragging from row 2 to row 3 selects
    // nothing.
    if (row >= 0 && row == m_pressedRow) {
        Click(row);
    }
}

void CListBox::OnMouseMove(POINT point) {
    RECT window{};
    GetWindowRect(&window);
    POINT screen = point;
    ClientToScreen(&screen);
    // Over the attached bar or outside the window, the hover is cleared and any capture given up.
    const bool onBar = BarShown() && RectContains(m_vertical->Rect(), point);
    if (!RectContains(window, screen) || onBar) {
        if (GetCapture() == this) {
            ReleaseCapture();
        }
        SetHover(-1);
        return;
    }
    SetHover(RowAt(point));
}

// Returns false only for keys it does not handle, so CWndKernel gets those; every handled key is
// consumed even when nothing changes.
bool CListBox::OnKey(WPARAM key) {
    const int last = ItemCount() - 1;
    const int rows = std::max(1, RowsThatFit());
    int row = m_selected;
    switch (key) {
    case ws::VK_UP:
        // With nothing selected, Up jumps to the last item and Page Down to the last row of the
        // first page.
        row = m_selected < 0 ? last : m_selected - 1;
        break;
    case ws::VK_DOWN:
        row = m_selected + 1;
        break;
    case ws::VK_PRIOR:
        row = m_selected - rows;
        break;
    case ws::VK_NEXT:
        row = m_selected < 0 ? rows - 1 : m_selected + rows;
        break;
    case ws::VK_HOME:
        row = 0;
        break;
    case ws::VK_END:
        row = last;
        break;
    case ws::VK_SPACE:
        // Space toggles the check of the selected item only with UILS_MULTIPLE.
        if ((Style() & UILS_MULTIPLE) != 0 && Has(m_selected)) {
            m_items[static_cast<size_t>(m_selected)].checked =
                !m_items[static_cast<size_t>(m_selected)].checked;
            InvalidateRect(nullptr);
        }
        return true;
    default:
        return false;
    }
    // In an empty list, navigation keys are consumed and nothing is selected.
    if (last < 0) {
        return true;
    }
    row = std::clamp(row, 0, last);
    // The view scrolls just enough to show the row. With 4 rows fitting, m_top 2 and the new row
    // 9, 9 is at or past 6, so the top becomes 6.
    if (row < m_top) {
        ScrollTo(row);
    } else if (row >= m_top + rows) {
        ScrollTo(row - rows + 1);
    }
    SelectAndTell(row);
    return true;
}

bool CListBox::Click(int row) {
    // With UILS_MULTIPLE, every click toggles the row's check, even on the row already selected.
    if ((Style() & UILS_MULTIPLE) != 0) {
        m_items[static_cast<size_t>(row)].checked = !m_items[static_cast<size_t>(row)].checked;
        InvalidateRect(nullptr);
    }
    if (!IsDropDown()) {
        return SelectAndTell(row);
    }
    // In a drop-down the selection is set directly, and the combo box is told in place of the
    // parent.
    m_selected = row;
    ReleaseCapture();
    // The combo box takes the item and closes the list.
    CompositeOwner()->SendMessageW(WM_COMMAND, UILN_SELCHANGE, NameParam());
    // If Host() returns null after the combo box handles the message, the list is not closed here
    // and false is returned.
    if (Host() == nullptr) {
        return false;
    }
    CloseDropDown();
    return true;
}

bool CListBox::SelectAndTell(int row) {
    // Choosing the row already selected sends nothing and counts as success.
    if (row == m_selected) {
        return true;
    }
    m_selected = row;
    InvalidateRect(nullptr);
    // The result is whatever NotifyParent returns.
    return NotifyParent(WM_COMMAND, UILN_SELCHANGE, NameParam());
}

void CListBox::SetHover(int row) {
    if (row != m_hover) {
        m_hover = row;
        InvalidateRect(nullptr);
    }
}

void CListBox::CloseDropDown() {
    SetHover(-1);
    // Hiding the window triggers WM_SHOWWINDOW, which unregisters the outside-press watch.
    if (IsVisible()) {
        ShowWindow(0, 0);
    }
}

// ---- painting -----------------------------------------------------------------------------------

void CListBox::Paint(HDC dc) {
    // A row height of 0 or less draws nothing.
    if (dc == nullptr || m_itemHeight <= 0) {
        return;
    }
    const RECT area = RowArea();
    const bool multiple = (Style() & UILS_MULTIPLE) != 0;
    const int rows = RowsThatFit();
    // Only whole rows from m_top down are drawn, matching RowsThatFit and RowAt.
    for (int row = m_top; row < ItemCount() && row - m_top < rows; ++row) {
        const Item& item = m_items[static_cast<size_t>(row)];
        const int top = area.top + (row - m_top) * m_itemHeight;
        const RECT rowRect{area.left, top, area.right, top + m_itemHeight};
        // The selected row, the hovered row and, under Multiple, each checked row use the select
        // colour.
        bool selectColor = row == m_selected || row == m_hover;
        if (row == m_selected && m_selectBar) {
            // The selection bar is drawn first, so a checked row's bar and check icon paint over
            // it.
            m_selectBar->Draw(dc, &rowRect, 1);
        }
        RECT text = rowRect;
        if (multiple) {
            if (item.checked) {
                selectColor = true;
                if (m_selectBar) {
                    m_selectBar->Draw(dc, &rowRect, 0);
                }
                if (m_checkIcon) {
                    const RECT box{rowRect.left, top, rowRect.left + m_itemHeight, rowRect.bottom};
                    m_checkIcon->Draw(dc, &box, 0);
                }
            }
            // The check area is reserved on every row, checked or not, so text lines up: with rows
            // of 24, text starts 34 in.
            text.left += m_itemHeight + kCheckAreaExtra;
        }
        if (const auto image = m_images.find(item.image); image != m_images.end()) {
            // The image fills a square one row high at the text start, and the text moves past it
            // by kImageGap: with text at 34 and rows of 24, text starts at 68.
            const RECT square{text.left, top, text.left + m_itemHeight, rowRect.bottom};
            image->second->Draw(dc, &square, 1);
            text.left = square.right + kImageGap;
        }
        SetTextColor(dc, selectColor ? m_selectColor : m_normalColor);
        DrawText(dc, m_font.Get(), item.text, text, DT_SINGLELINE | DT_VCENTER);
    }
}

// ---- the factory --------------------------------------------------------------------------------

IWindow* CreateListBox(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    static const StyleWord kStyles[] = {{u"Fix", UILS_FIX},
                                        {u"MaxHeight", UILS_MAXHEIGHT},
                                        {u"Center", UILS_CENTER},
                                        {u"Multiple", UILS_MULTIPLE}};
    const ControlXml xml(res, element, u"ListBox");
    if (!xml.IsValid()) {
        return nullptr;
    }
    std::uint32_t style = xml.Style(kStyles);
    // A list with no parent gets UIWS_NOAPPWND and is placed as a popup.
    if (parent == nullptr) {
        style |= UIWS_NOAPPWND;
    }
    CWndKernel* list =
        PlaceControl(parent, xml, UIWC_LISTBOX, style, Reuse::OnSkinChange, TopLevel::Popup);
    if (list == nullptr) {
        return nullptr;
    }
    if (SkinRef<IBackground> own = xml.FirstBackground(u"Background")) {
        list->SendMessageW(UIM_SETBACKGROUND, 0, reinterpret_cast<LPARAM>(own.Detach()));
    }
    std::map<std::u16string, IBackground*> images;
    for (IXmlNode* imageList : xml.All(u"ImageList")) {
        LoadImageList(res, imageList, images);
    }
    list->SendMessageW(UIM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
    // SetImageList has already taken each entry by SkinRef Share before this loop destroys the
    // loaded images.
    for (auto& [name, image] : images) {
        image->Destroy();
    }
    const SkinRef<IBackground> checkIcon = xml.FirstBackground(u"CheckIcon");
    const SkinRef<IBackground> selectBar = xml.FirstBackground(u"SelectBar");
    // The looks are sent even when null, so a missing element leaves that look undrawn.
    list->SendMessageW(UIM_LIST_SETLOOKS, reinterpret_cast<WPARAM>(checkIcon.Get()),
                       reinterpret_cast<LPARAM>(selectBar.Get()));
    if (IXmlNode* scroll = xml.First(u"Scroll")) {
        if (IWindow* bar = CreateScroll(list, res, scroll)) {
            list->SendMessageW(UIM_LIST_ATTACHSCROLL, UISB_VERT, reinterpret_cast<LPARAM>(bar));
        }
    }
    const SkinRef<IFont> font = xml.FirstFont();
    list->SendMessageW(UIM_LIST_SETFONT, 0, reinterpret_cast<LPARAM>(font.Get()));
    // Both colours start as all zero and are always sent with the count of 2 that
    // UIM_LIST_SETCOLORS requires.
    Color colors[2] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    if (IXmlNode* textColor = xml.First(u"TextColor")) {
        if (IXmlNode* normal = textColor->FindChild(u"Normal")) {
            LoadColor(res, normal, colors[0]);
        }
        if (IXmlNode* select = textColor->FindChild(u"Select")) {
            LoadColor(res, select, colors[1]);
        }
    }
    list->SendMessageW(UIM_LIST_SETCOLORS, 2, reinterpret_cast<LPARAM>(colors));
    if (RECT margins{}; xml.FirstMargins(margins)) {
        list->SendMessageW(UIM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
    }
    IXmlNode* item = xml.First(u"Item");
    // The row height defaults to 24; a negative value becomes 0 on the next line, which leaves the
    // list undrawn.
    const int height = item != nullptr ? item->GetAttributeInt(u"hegiht", 24) : 24;
    list->SendMessageW(UIM_LIST_SETITEMHEIGHT, static_cast<WPARAM>(std::max(0, height)), 0);
    if (IXmlNode* maxHeight = xml.First(u"MaxHeight")) {
        list->SendMessageW(
            UIM_LIST_SETMAXHEIGHT,
            static_cast<WPARAM>(std::max(0, maxHeight->GetAttributeInt(u"value", 0))), 0);
    }
    // A skin change keeps the items the program put in.
    if (!SkinChangeRunning()) {
        for (IXmlNode* option : xml.All(u"Option")) {
            for (IXmlNode* text = option->FindChild(u"Text"); text != nullptr;
                 text = option->FindNextChild(text, u"Text")) {
                // A Text element without a "text" attribute adds no item.
                const char16_t* words = text->GetAttribute(u"text", nullptr);
                if (words == nullptr) {
                    continue;
                }
                // Index -1 appends, so the options keep their order in the XML.
                const ListItemInfo info{-1, words, nullptr};
                const LRESULT index =
                    list->SendMessageW(UIM_LIST_ADDITEM, 0, reinterpret_cast<LPARAM>(&info));
                // Only a nonzero value is sent; otherwise the item keeps its default data.
                if (const int value = text->GetAttributeInt(u"value", 0); value != 0) {
                    list->SendMessageW(UIM_LIST_SETITEMDATA, static_cast<WPARAM>(index), value);
                }
            }
        }
    }
    // The list is shown only after every look, size and item is in place.
    list->ShowWindow(1, 0);
    return list;
}

} // namespace BrimbleUI
