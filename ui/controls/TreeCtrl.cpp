/*
 * Implements a tree control whose items live in a map keyed by id, each holding its ordered
 * children, with top-level items kept in a separate roots list. A flat list of visible rows, each
 * an (id, depth) pair, is rebuilt from that structure, and scrolling, hit tests, keyboard moves
 * and painting all read from the row list. ProcessMessage sends requests to Insert, Delete,
 * Expand, Select and the list setters. UpdateScroll ends every change that can alter the rows: it
 * rebuilds them, syncs the scroll bar, re-clamps the top row and repaints. CreateTree builds the
 * control from skin XML, loads its lists, attaches a vertical scroll bar and inserts the items
 * written in the skin.
 */
#include "ui/controls/TreeCtrl.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"
#include "ui/controls/Scroll.h"
#include "ui/resources/SkinText.h"
#include "ui/resources/TextPainter.h"

#include <cairo.h>

#include <algorithm>

namespace BrimbleUI {

namespace {

// Pixels per depth level. A row's box sits centred in the column for its depth, and its image or
// text starts one column further right.
constexpr int kIndent = 16;
// Side of the expand box. With kIndent 16 the box starts (16 - 9) / 2 = 3 pixels into its column.
constexpr int kBoxSize = 9;
constexpr int kGap = 4;
constexpr Color kBlack{0, 0, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};
// Used behind the selected row when the colour list has no "SelectBack".
constexpr Color kSelectBack{51, 102, 204, 255};
// Sizes travel in 16 bits.
constexpr int kLargestSize = 32767;

// Null texts from the caller become empty strings, so an Item's strings are never built from a
// null pointer.
std::u16string TextOf(const char16_t* text) {
    return text != nullptr ? text : u"";
}

} // namespace

// handled is set first. Messages that reach the base class at the end are passed on with it.
LRESULT TreeCtrl::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                 int& handled) {
    handled = 1;
    switch (message) {
    case UIM_TREE_INSERTITEM:
        // The LRESULT is the new item's id, or UITI_ROOT when the insert was refused.
        return static_cast<LRESULT>(Insert(reinterpret_cast<const TreeItemInfo*>(lParam)));
    case UIM_TREE_DELETEITEM:
        Delete(static_cast<TreeItem>(wParam));
        return 1;
    case UIM_TREE_EXPAND: {
        const Item* item = Find(static_cast<TreeItem>(wParam));
        // Returns 0 for an unknown or childless item, which Expand itself would report as true.
        // Changes made through this message never notify the parent.
        if (item == nullptr || item->children.empty()) {
            return 0;
        }
        Expand(static_cast<TreeItem>(wParam), lParam, false);
        return 1;
    }
    case UIM_TREE_SELECT:
        return Select(static_cast<TreeItem>(wParam), false);
    case UIM_SETIMAGELIST:
        // The image list is replaced as a whole. A null map leaves it empty.
        m_images.clear();
        if (const auto* images =
                reinterpret_cast<const std::map<std::u16string, IBackground*>*>(lParam)) {
            for (const auto& [name, image] : *images) {
                m_images[name] = SkinRef<IBackground>::Share(image);
            }
        }
        InvalidateRect(nullptr);
        return 1;
    case UIM_TREE_SETFONTLIST:
        m_fonts.clear();
        if (const auto* fonts = reinterpret_cast<const std::map<std::u16string, IFont*>*>(lParam)) {
            for (const auto& [name, font] : *fonts) {
                m_fonts[name] = SkinRef<IFont>::Share(font);
            }
        }
        InvalidateRect(nullptr);
        return 1;
    case UIM_TREE_SETCOLORLIST:
        // Unlike images and fonts, a null colour map keeps the previous colours.
        if (const auto* colors = reinterpret_cast<const std::map<std::u16string, Color>*>(lParam)) {
            m_colors = *colors;
        }
        InvalidateRect(nullptr);
        return 1;
    case UIM_TREE_GETITEM:
        // wParam holds the relation and lParam the item, the reverse of the item messages above.
        return static_cast<LRESULT>(Related(wParam, static_cast<TreeItem>(lParam)));
    case UIM_TREE_GETITEMTEXT:
        if (Item* item = Find(static_cast<TreeItem>(wParam))) {
            // Points into the item's stored string. It stays usable only until that item is
            // deleted.
            return reinterpret_cast<LRESULT>(item->text.c_str());
        }
        return 0;
    case UIM_TREE_GETITEMDATA:
        if (Item* item = Find(static_cast<TreeItem>(wParam))) {
            return item->data;
        }
        return 0;
    case UIM_LIST_ATTACHSCROLL:
        // Only UISB_ATTACH_HORZ picks the horizontal slot. Any other wParam attaches as the
        // vertical bar.
        if (!AttachScrollBar(*this, wParam == UISB_ATTACH_HORZ ? m_horizontal : m_vertical, wParam,
                             reinterpret_cast<IWindow*>(lParam))) {
            return 0;
        }
        UpdateScroll();
        return 1;
    case UIM_LIST_SETFONT:
        m_font = SkinRef<IFont>::Share(reinterpret_cast<IFont*>(lParam));
        InvalidateRect(nullptr);
        return 1;
    case UIM_LIST_SETITEMHEIGHT:
        m_itemHeight =
            std::clamp(static_cast<int>(std::min<WPARAM>(wParam, kLargestSize)), 1, kLargestSize);
        UpdateScroll();
        return 1;
    case UIM_QUERYTABSTOP:
        return 1;
    case UIM_PAINT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_VSCROLL:
        OnVScroll(LowWord(wParam), static_cast<int>(HighWord(wParam)));
        return 0;
    case WM_MOUSEWHEEL:
        // Every wheel message moves exactly one row, whatever its delta. A positive delta scrolls
        // up.
        ScrollTo(m_top + (static_cast<std::int16_t>(HighWord(wParam)) > 0 ? -1 : 1));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnButtonDown(POINT{LParamX(lParam), LParamY(lParam)}, message == WM_LBUTTONDBLCLK);
        return 0;
    case WM_KEYDOWN:
        // Keys that OnKey does not use go on to the base class.
        if (OnKey(wParam)) {
            return 0;
        }
        break;
    case WM_SIZE: {
        // The base class handles the size first, so ClientRect already has the new height when
        // UpdateScroll counts the rows that fit.
        const LRESULT result = CWndKernel::ProcessMessage(message, wParam, lParam, handled);
        UpdateScroll();
        return result;
    }
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

// ---- items --------------------------------------------------------------------------------------

TreeCtrl::Item* TreeCtrl::Find(TreeItem id) {
    const auto found = m_items.find(id);
    return found != m_items.end() ? &found->second : nullptr;
}

std::vector<TreeItem>& TreeCtrl::ChildrenOf(TreeItem id) {
    // Any id not in the map, UITI_ROOT included, yields the roots list. Insert, Delete and Related
    // rely on this for top-level items.
    Item* item = Find(id);
    return item != nullptr ? item->children : m_roots;
}

TreeItem TreeCtrl::Insert(const TreeItemInfo* info) {
    // A parent must be UITI_ROOT or an existing item. Otherwise UITI_ROOT signals failure.
    if (info == nullptr || (info->parent != UITI_ROOT && Find(info->parent) == nullptr)) {
        return UITI_ROOT;
    }
    // Ids only grow. Not even clearing the whole tree resets m_nextId, so an id is not handed out
    // twice.
    const TreeItem id = m_nextId++;
    Item item;
    item.parent = info->parent;
    item.text = TextOf(info->text);
    item.image = TextOf(info->image);
    item.font = TextOf(info->font);
    item.color = TextOf(info->color);
    item.data = info->data;
    m_items.emplace(id, std::move(item));
    std::vector<TreeItem>& siblings = ChildrenOf(info->parent);
    // The new item goes right after the sibling whose id equals `after`. If no sibling matches,
    // such as with UITI_ROOT, it is appended. For example, siblings [4, 7, 9] with after 7 become
    // [4, 7, new, 9].
    const auto after = std::find(siblings.begin(), siblings.end(), info->after);
    siblings.insert(after == siblings.end() ? siblings.end() : after + 1, id);
    UpdateScroll();
    return id;
}

void TreeCtrl::Delete(TreeItem id) {
    // Deleting UITI_ROOT empties the whole tree and clears the selection.
    if (id == UITI_ROOT) {
        m_items.clear();
        m_roots.clear();
        m_selected = UITI_ROOT;
        UpdateScroll();
        return;
    }
    Item* item = Find(id);
    if (item == nullptr) {
        return;
    }
    // The item and everything under it.
    std::vector<TreeItem> gone{id};
    // Breadth-first collection of the subtree. gone grows while it is walked, so an index is used
    // rather than iterators that insert would invalidate. Each collected id is still in m_items at
    // this point.
    for (size_t i = 0; i < gone.size(); ++i) {
        const Item* each = Find(gone[i]);
        gone.insert(gone.end(), each->children.begin(), each->children.end());
    }
    // The item is unlinked from its parent's list while `item` is still valid. Erasing it below
    // ends that pointer's life.
    std::vector<TreeItem>& siblings = ChildrenOf(item->parent);
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    for (TreeItem each : gone) {
        // A selection anywhere inside the removed subtree becomes no selection.
        if (each == m_selected) {
            m_selected = UITI_ROOT;
        }
        m_items.erase(each);
    }
    UpdateScroll();
}

bool TreeCtrl::Expand(TreeItem id, LPARAM how, bool tell) {
    Item* item = Find(id);
    if (item == nullptr || item->children.empty()) {
        return true;
    }
    // UITE_TOGGLE flips the state. Otherwise only UITE_EXPAND expands, and any other value
    // collapses.
    const bool expanded = how == UITE_TOGGLE ? !item->expanded : how == UITE_EXPAND;
    if (expanded == item->expanded) {
        return true;
    }
    item->expanded = expanded;
    // A collapsed branch cannot keep the selection out of sight: it goes to the branch.
    if (!expanded) {
        // Walks up from the selection. For example, with C selected under B under A, collapsing A
        // visits B and then A, and the selection moves to A.
        for (TreeItem up = m_selected; up != UITI_ROOT;) {
            const Item* each = Find(up);
            up = each != nullptr ? each->parent : UITI_ROOT;
            if (up == id) {
                m_selected = id;
                break;
            }
        }
    }
    UpdateScroll();
    // The parent is told after the rows are rebuilt. A told change returns whatever NotifyParent
    // returned.
    return !tell || Tell(expanded ? UITN_EXPANDED : UITN_COLLAPSED, id);
}

LRESULT TreeCtrl::Select(TreeItem id, bool tell) {
    const TreeItem previous = m_selected;
    // An unknown id changes nothing. UITI_ROOT clears the selection. Either way the previous
    // selection is returned.
    if (id != UITI_ROOT && Find(id) == nullptr) {
        return static_cast<LRESULT>(previous);
    }
    m_selected = id;
    // Its branch opens so that it shows.
    for (TreeItem up = id != UITI_ROOT ? Find(id)->parent : UITI_ROOT; up != UITI_ROOT;) {
        Item* each = Find(up);
        each->expanded = true;
        up = each->parent;
    }
    UpdateScroll();
    EnsureVisible(RowOf(id));
    // The parent hears only of a real change, and only for user-driven selections.
    if (tell && id != previous) {
        Tell(UITN_SELCHANGED, id);
    }
    return static_cast<LRESULT>(previous);
}

TreeItem TreeCtrl::Related(WPARAM relation, TreeItem id) {
    // UITG_FIRST and UITG_SELECTED ignore the id.
    if (relation == UITG_FIRST) {
        return m_roots.empty() ? UITI_ROOT : m_roots.front();
    }
    if (relation == UITG_SELECTED) {
        return m_selected;
    }
    Item* item = Find(id);
    if (item == nullptr) {
        return UITI_ROOT;
    }
    if (relation == UITG_PARENT) {
        return item->parent;
    }
    if (relation == UITG_CHILD) {
        return item->children.empty() ? UITI_ROOT : item->children.front();
    }
    const std::vector<TreeItem>& siblings = ChildrenOf(item->parent);
    const auto at = std::find(siblings.begin(), siblings.end(), id);
    if (relation == UITG_NEXT) {
        // The item's id is always in its parent's list, so `at` points at it here.
        return at + 1 < siblings.end() ? *(at + 1) : UITI_ROOT;
    }
    if (relation == UITG_PREVIOUS) {
        return at > siblings.begin() ? *(at - 1) : UITI_ROOT;
    }
    return UITI_ROOT;
}

bool TreeCtrl::Tell(WPARAM what, TreeItem id) {
    // The notification code travels in wParam and the item in lParam.
    return NotifyParent(UIM_TREE_NOTIFY, what, static_cast<LPARAM>(id));
}

// ---- rows and scrolling -------------------------------------------------------------------------

void TreeCtrl::BuildRows() {
    // Depth-first preorder using an explicit stack. Children are pushed in reverse so the first
    // child pops first. For example, roots [A, B] with A expanded over [C, D] give the rows A0,
    // C1, D1, B0.
    m_rows.clear();
    std::vector<std::pair<TreeItem, int>> pending;
    for (auto root = m_roots.rbegin(); root != m_roots.rend(); ++root) {
        pending.emplace_back(*root, 0);
    }
    while (!pending.empty()) {
        const auto [id, depth] = pending.back();
        pending.pop_back();
        m_rows.emplace_back(id, depth);
        const Item* item = Find(id);
        if (item != nullptr && item->expanded) {
            for (auto child = item->children.rbegin(); child != item->children.rend(); ++child) {
                pending.emplace_back(*child, depth + 1);
            }
        }
    }
}

int TreeCtrl::RowsThatFit() const {
    // Only whole rows count. A 100-pixel client with 22-pixel rows fits 4.
    return RectHeight(ClientRect()) / m_itemHeight;
}

int TreeCtrl::RowOf(TreeItem id) const {
    // Linear search. The result is -1 for an item that is hidden under a collapsed ancestor or not
    // in the tree.
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].first == id) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

int TreeCtrl::RowAt(POINT point) const {
    if (!RectContains(ClientRect(), point)) {
        return -1;
    }
    // For example, m_top 5, y 50 and height 22 give 5 + 50 / 22 = 7.
    const int row = m_top + point.y / m_itemHeight;
    return row < static_cast<int>(m_rows.size()) ? row : -1;
}

RECT TreeCtrl::BoxOf(int row) const {
    const int depth = m_rows[static_cast<size_t>(row)].second;
    // For example, depth 2, row 7, m_top 5 and height 22 give left 2*16 + 3 = 35 and top 2*22 +
    // (22 - 9)/2 = 50, in client coordinates.
    const int left = depth * kIndent + (kIndent - kBoxSize) / 2;
    const int top = (row - m_top) * m_itemHeight + (m_itemHeight - kBoxSize) / 2;
    return RECT{left, top, left + kBoxSize, top + kBoxSize};
}

void TreeCtrl::UpdateScroll() {
    // The rows are rebuilt from scratch each time. The bar's maximum is the row count and its page
    // is the number of rows that fit, and it hides when everything fits.
    BuildRows();
    const auto count = static_cast<int>(m_rows.size());
    const int rows = RowsThatFit();
    if (m_vertical != nullptr) {
        if (count > rows) {
            m_vertical->SendMessageW(UIM_SCROLL_SETMAX, static_cast<WPARAM>(count), 0);
            m_vertical->SendMessageW(UIM_SCROLL_SETPAGE, static_cast<WPARAM>(rows), 0);
            m_vertical->ShowWindow(1, 0);
        } else {
            m_vertical->ShowWindow(0, 0);
        }
    }
    ScrollTo(m_top);
}

void TreeCtrl::ScrollTo(int top) {
    // The top row is clamped to 0 through rows minus rows that fit. For example, 30 rows with 4
    // fitting allow 0 to 26, and fewer rows than fit force 0.
    m_top = std::clamp(top, 0, std::max(0, static_cast<int>(m_rows.size()) - RowsThatFit()));
    if (m_vertical != nullptr && m_vertical->IsVisible()) {
        m_vertical->SendMessageW(UIM_SCROLL_SETPOS, static_cast<WPARAM>(m_top), 0);
    }
    InvalidateRect(nullptr);
}

void TreeCtrl::EnsureVisible(int row) {
    if (row < 0) {
        return;
    }
    // Scrolls the least amount needed. A row above the view becomes the top row, and a row below
    // it becomes the bottom row. For example, with m_top 0, 4 rows fitting and row 6, the new top
    // is 3.
    if (row < m_top) {
        ScrollTo(row);
    } else if (row >= m_top + RowsThatFit()) {
        ScrollTo(row - RowsThatFit() + 1);
    }
}

void TreeCtrl::OnVScroll(unsigned code, int position) {
    switch (code) {
    // Line up and page up both move a single row. The default case moves down one row for line
    // down, page down and any other code.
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
        // The row count goes through ScrollTo's clamp, which stops at the last full page.
        ScrollTo(static_cast<int>(m_rows.size()));
        break;
    case SB_ENDSCROLL:
        break;
    default:
        ScrollTo(m_top + 1);
        break;
    }
}

// ---- input --------------------------------------------------------------------------------------

void TreeCtrl::OnButtonDown(POINT point, bool twice) {
    // Focus is taken even when the click misses every row, so later keys reach the tree.
    SetFocus();
    const int row = RowAt(point);
    if (row < 0) {
        return;
    }
    const TreeItem id = m_rows[static_cast<size_t>(row)].first;
    RECT box = BoxOf(row);
    // The box takes a little slack around it.
    box = RECT{box.left - 2, box.top - 2, box.right + 2, box.bottom + 2};
    if (RectContains(box, point)) {
        Expand(id, UITE_TOGGLE, true);
        return;
    }
    Select(id, true);
    // A double click opens or closes the item and activates it.
    if (twice && Host() != nullptr && Expand(id, UITE_TOGGLE, true)) {
        Tell(UITN_ACTIVATE, id);
    }
}

bool TreeCtrl::OnKey(WPARAM key) {
    const int count = static_cast<int>(m_rows.size());
    // With no rows the key goes to the base class. Otherwise `row` is the selection's row, or the
    // first row when nothing is selected.
    if (count == 0) {
        return false;
    }
    const int row = std::max(0, RowOf(m_selected));
    const TreeItem id = m_rows[static_cast<size_t>(row)].first;
    const Item* item = Find(id);
    switch (key) {
    case ws::VK_UP:
        Select(m_rows[static_cast<size_t>(std::max(0, row - 1))].first, true);
        return true;
    case ws::VK_DOWN:
        Select(
            m_rows[static_cast<size_t>(std::min(count - 1, m_selected == UITI_ROOT ? 0 : row + 1))]
                .first,
            true);
        return true;
    case ws::VK_HOME:
        Select(m_rows.front().first, true);
        return true;
    case ws::VK_END:
        Select(m_rows.back().first, true);
        return true;
    case ws::VK_PRIOR:
        // Page Up and Page Down step by the rows that fit, stopping at the first or last row.
        Select(m_rows[static_cast<size_t>(std::max(0, row - RowsThatFit()))].first, true);
        return true;
    case ws::VK_NEXT:
        Select(m_rows[static_cast<size_t>(std::min(count - 1, row + RowsThatFit()))].first, true);
        return true;
    case ws::VK_RIGHT:
        // Right expands a collapsed branch and enters an already open one. On a leaf it does
        // nothing but still consumes the key.
        if (item != nullptr && !item->children.empty()) {
            if (!item->expanded) {
                Expand(id, UITE_EXPAND, true);
            } else {
                Select(item->children.front(), true);
            }
        }
        return true;
    case ws::VK_LEFT:
        // Left collapses an open branch and otherwise moves to the parent.
        if (item != nullptr && item->expanded && !item->children.empty()) {
            Expand(id, UITE_COLLAPSE, true);
        } else if (item != nullptr && item->parent != UITI_ROOT) {
            Select(item->parent, true);
        }
        return true;
    case ws::VK_SPACE:
        // With no selection, Space acts on the first row.
        Expand(id, UITE_TOGGLE, true);
        return true;
    case ws::VK_RETURN:
        // Enter activates only an actual selection.
        if (m_selected != UITI_ROOT) {
            Tell(UITN_ACTIVATE, m_selected);
        }
        return true;
    default:
        return false;
    }
}

// ---- painting -----------------------------------------------------------------------------------

Color TreeCtrl::ListColor(const std::u16string& name, Color fallback) const {
    // A name missing from the colour list yields the fallback.
    const auto found = m_colors.find(name);
    return found != m_colors.end() ? found->second : fallback;
}

void TreeCtrl::Paint(HDC dc) {
    if (dc == nullptr) {
        return;
    }
    RECT area = ClientRect();
    if (m_vertical != nullptr && m_vertical->IsVisible()) {
        // Text stops short of the vertical scroll bar while that bar shows.
        area.right -= RectWidth(m_vertical->Rect());
    }
    const Color normal = ListColor(u"Normal", kBlack);
    const Color back = ListColor(u"SelectBack", kSelectBack);
    const int rows = RowsThatFit();
    // Only rows from m_top that fit fully are drawn.
    for (int row = m_top; row < static_cast<int>(m_rows.size()) && row - m_top < rows; ++row) {
        const auto [id, depth] = m_rows[static_cast<size_t>(row)];
        const Item& item = m_items[id];
        const int top = (row - m_top) * m_itemHeight;
        // The text starts one column past the box column.
        int left = (depth + 1) * kIndent;
        if (!item.children.empty()) {
            const RECT box = BoxOf(row);
            cairo_save(dc);
            cairo_set_line_width(dc, 1);
            cairo_set_source_rgb(dc, normal.red / 255.0, normal.green / 255.0, normal.blue / 255.0);
            // The half-pixel offsets put the 1-pixel lines on pixel centres. The horizontal bar
            // draws a minus, and a collapsed item adds the vertical bar to make a plus.
            cairo_rectangle(dc, box.left + 0.5, box.top + 0.5, kBoxSize - 1, kBoxSize - 1);
            const double middle = box.top + kBoxSize / 2 + 0.5;
            cairo_move_to(dc, box.left + 2, middle);
            cairo_line_to(dc, box.right - 2, middle);
            if (!item.expanded) {
                const double centre = box.left + kBoxSize / 2 + 0.5;
                cairo_move_to(dc, centre, box.top + 2);
                cairo_line_to(dc, centre, box.bottom - 2);
            }
            cairo_stroke(dc);
            cairo_restore(dc);
        }
        if (const auto image = m_images.find(item.image); image != m_images.end()) {
            // The image is a square as wide as the row is high, and the text moves right past it
            // by kGap.
            const RECT square{left, top, left + m_itemHeight, top + m_itemHeight};
            image->second->Draw(dc, &square, 1);
            left = square.right + kGap;
        }
        const auto font = m_fonts.find(item.font);
        // An item font that is not in the font list falls back to the tree's own font.
        IFont* itemFont = font != m_fonts.end() ? font->second.Get() : m_font.Get();
        const RECT text{left, top, area.right, top + m_itemHeight};
        const bool selected = id == m_selected;
        if (selected) {
            const TextSize size = MeasureText(itemFont, item.text);
            cairo_save(dc);
            cairo_set_source_rgb(dc, back.red / 255.0, back.green / 255.0, back.blue / 255.0);
            // The highlight starts 2 pixels left of the text and is the text's width plus 4,
            // capped so it stops at the text area's right edge.
            cairo_rectangle(dc, left - 2, top + 1, std::min(size.width + 4, area.right - left + 2),
                            m_itemHeight - 2);
            cairo_fill(dc);
            cairo_restore(dc);
        }
        // The selected row uses "Select". Other rows use their own colour name, falling back to
        // "Normal".
        SetTextColor(dc, selected ? ListColor(u"Select", kWhite) : ListColor(item.color, normal));
        DrawText(dc, itemFont, item.text, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
}

// ---- the factory --------------------------------------------------------------------------------

namespace {

// Items written in a skin nest at most this deep; deeper ones are left out.
constexpr int kDeepestItem = 64;

// Items written under the tree (or an item), each "Item" with "text", "image", "font", "color",
// "value" and "expanded" ("true"), and items of its own.
void AddItems(IWindow& tree, IXmlNode* holder, TreeItem parent, int depth) {
    // The depth limit bounds the recursion over nested Item elements.
    if (depth >= kDeepestItem) {
        return;
    }
    for (IXmlNode* element = holder->FindChild(u"Item"); element != nullptr;
         element = holder->FindNextChild(element, u"Item")) {
        const TreeItemInfo info{parent,
                                UITI_ROOT,
                                element->GetAttribute(u"text", u""),
                                element->GetAttribute(u"image", nullptr),
                                element->GetAttribute(u"font", nullptr),
                                element->GetAttribute(u"color", nullptr),
                                element->GetAttributeInt(u"value", 0)};
        // Items go in through the message, the same path a program uses, so a refused insert shows
        // up as UITI_ROOT.
        const auto id = static_cast<TreeItem>(
            tree.SendMessageW(UIM_TREE_INSERTITEM, 0, reinterpret_cast<LPARAM>(&info)));
        if (id == UITI_ROOT) {
            continue;
        }
        // Children are added before the expand request, because expanding a childless item is
        // refused.
        AddItems(tree, element, id, depth + 1);
        if (EqualsIgnoreCase(element->GetAttribute(u"expanded", u""), u"true")) {
            tree.SendMessageW(UIM_TREE_EXPAND, id, UITE_EXPAND);
        }
    }
}

} // namespace

IWindow* CreateTree(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    const ControlXml xml(res, element, u"Tree");
    if (!xml.IsValid()) {
        return nullptr;
    }
    CWndKernel* tree = PlaceControl(parent, xml, UIWC_TREE, 0, Reuse::OnSkinChange);
    if (tree == nullptr) {
        return nullptr;
    }
    if (SkinRef<IBackground> background = xml.FirstBackground(u"Background")) {
        // Detach hands the background to the tree with the message.
        tree->SendMessageW(UIM_SETBACKGROUND, 0, reinterpret_cast<LPARAM>(background.Detach()));
    }
    const SkinRef<IFont> font = xml.FirstFont();
    // The tree shares the font, so this local reference can end with the function.
    tree->SendMessageW(UIM_LIST_SETFONT, 0, reinterpret_cast<LPARAM>(font.Get()));
    std::map<std::u16string, IBackground*> images;
    std::map<std::u16string, IFont*> fonts;
    std::map<std::u16string, Color> colors;
    for (IXmlNode* list : xml.All(u"ImageList")) {
        LoadImageList(res, list, images);
    }
    for (IXmlNode* list : xml.All(u"FontList")) {
        LoadFontList(res, list, fonts);
    }
    for (IXmlNode* list : xml.All(u"ColorList")) {
        LoadColorList(res, list, colors);
    }
    // Each setter message copies the map's entries into the tree by Share, and each one repaints.
    tree->SendMessageW(UIM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images));
    tree->SendMessageW(UIM_TREE_SETFONTLIST, 0, reinterpret_cast<LPARAM>(&fonts));
    tree->SendMessageW(UIM_TREE_SETCOLORLIST, 0, reinterpret_cast<LPARAM>(&colors));
    // The loaded images and fonts are let go once the tree holds its shared copies.
    for (auto& [name, image] : images) {
        image->Destroy();
    }
    for (auto& [name, each] : fonts) {
        each->Release();
    }
    if (IXmlNode* scroll = xml.First(u"Scroll")) {
        if (IWindow* bar = CreateScroll(tree, res, scroll)) {
            // The bar is attached with UISB_VERT, which fills the vertical slot.
            tree->SendMessageW(UIM_LIST_ATTACHSCROLL, UISB_VERT, reinterpret_cast<LPARAM>(bar));
        }
    }
    // A skin change keeps the items the program put in.
    if (IXmlNode* first = xml.First(u"Item"); first != nullptr && !SkinChangeRunning()) {
        // Items are read from the element holding the first Item, so every Item child of that
        // element is added.
        AddItems(*tree, first->GetParent(), UITI_ROOT, 0);
    }
    tree->ShowWindow(1, 0);
    return tree;
}

} // namespace BrimbleUI
