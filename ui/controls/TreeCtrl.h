#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/framework/WndKernel.h"
#include "ui/resources/SkinRef.h"

#include <map>
#include <string>
#include <vector>

namespace BrimbleUI {

// A tree: items under items, drawn by the library in rows of equal height, each indented by its
// depth, with a box that shows whether it is expanded, an image from the tree's image list and
// its text in a font and colour from the tree's lists. A vertical scroll bar child shows while
// the rows do not fit. The parent hears of selections, expansions and activations through
// UIM_TREE_NOTIFY.
//
// Colours: the colour list's "Normal" for text, "Select" for the selected row's text and
// "SelectBack" behind it (defaults black, white and a blue). Mouse: a click on the box expands or
// collapses, a click on the row selects it, a double click activates it. Keys, once focused: Up,
// Down, Home, End, Page Up and Page Down select; Right expands or goes to the first child, Left
// collapses or goes to the parent; Space toggles; Enter activates.
class TreeCtrl final : public CWndKernel {
public:
    TreeCtrl() : CWndKernel(UIWC_TREE) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

private:
    struct Item {
        TreeItem parent = UITI_ROOT;
        std::vector<TreeItem> children;
        std::u16string text;
        std::u16string image;
        std::u16string font;
        std::u16string color;
        std::intptr_t data = 0;
        bool expanded = false;
    };

    ~TreeCtrl() override = default;
    Item* Find(TreeItem id);
    std::vector<TreeItem>& ChildrenOf(TreeItem id);
    TreeItem Insert(const TreeItemInfo* info);
    void Delete(TreeItem id);
    // Expands (1), collapses (0) or toggles (2) an item; with `tell` the parent hears of a
    // change. False when the tree went meanwhile.
    bool Expand(TreeItem id, LPARAM how, bool tell);
    LRESULT Select(TreeItem id, bool tell);
    TreeItem Related(WPARAM relation, TreeItem id);
    // The rows shown: items whose ancestors are all expanded, in order, with their depths.
    void BuildRows();
    int RowsThatFit() const;
    int RowOf(TreeItem id) const;
    int RowAt(POINT point) const;
    RECT BoxOf(int row) const;
    void UpdateScroll();
    void ScrollTo(int top);
    void EnsureVisible(int row);
    void OnVScroll(unsigned code, int position);
    void OnButtonDown(POINT point, bool twice);
    bool OnKey(WPARAM key);
    bool Tell(WPARAM what, TreeItem id);
    Color ListColor(const std::u16string& name, Color fallback) const;
    void Paint(HDC dc);

    std::map<TreeItem, Item> m_items;
    std::vector<TreeItem> m_roots;
    TreeItem m_nextId = 1;
    std::vector<std::pair<TreeItem, int>> m_rows;
    TreeItem m_selected = UITI_ROOT;
    int m_top = 0;
    int m_itemHeight = 22;
    SkinRef<IFont> m_font;
    std::map<std::u16string, SkinRef<IBackground>> m_images;
    std::map<std::u16string, SkinRef<IFont>> m_fonts;
    std::map<std::u16string, Color> m_colors;
    CWndKernel* m_vertical = nullptr;
    CWndKernel* m_horizontal = nullptr;
};

} // namespace BrimbleUI
