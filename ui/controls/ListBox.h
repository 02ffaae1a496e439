#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/framework/WndKernel.h"
#include "ui/resources/SkinRef.h"

#include <map>
#include <string>
#include <vector>

namespace BrimbleUI {

// A list of rows of equal height drawn by the library: a text, an optional image from the list
// box's image list and, with "Multiple", a check mark. A click selects a row (the parent hears
// WM_COMMAND (UILN_SELCHANGE, name)); a vertical scroll bar child shows when the rows do not fit.
// Once focused, the arrow, page, Home and End keys move the selection and Space checks.
//
// Without parent it is the drop-down of a combo box (its composite owner): every click on a row
// goes to the combo box and closes the list, and a press anywhere outside both closes it too.
class CListBox final : public CWndKernel {
public:
    CListBox() : CWndKernel(UIWC_LISTBOX) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

private:
    struct Item {
        std::u16string text;
        std::int32_t data = 0;
        bool checked = false;
        std::u16string image;
    };

    ~CListBox() override = default;
    bool IsDropDown() const { return CompositeOwner() != nullptr && Parent() == nullptr; }
    bool Has(int index) const { return index >= 0 && index < ItemCount(); }
    int ItemCount() const { return static_cast<int>(m_items.size()); }
    // Whole rows that fit the client area.
    int RowsThatFit() const;
    int LargestTop() const;
    bool BarShown() const;
    // The client area less a shown scroll bar.
    RECT RowArea() const;
    // The row under a client point, or -1.
    int RowAt(POINT point) const;
    LRESULT AddItem(const ListItemInfo* info);
    void DeleteItem(int index);
    void SetImageList(const std::map<std::u16string, IBackground*>* images);
    // Shows or hides the scroll bar for the item count and keeps the top index in range.
    void UpdateScroll();
    void ScrollTo(int top);
    void OnVScroll(unsigned code, int position);
    void FitToItems();
    void ItemsChanged();
    void OnButtonDown(POINT point);
    void OnButtonUp(POINT point);
    void OnMouseMove(POINT point);
    bool OnKey(WPARAM key);
    // Selects a row and tells the parent when that changed the selection (always, for a
    // drop-down, which then closes). False when the list was destroyed meanwhile.
    bool Click(int row);
    bool SelectAndTell(int row);
    void SetHover(int row);
    void CloseDropDown();
    void Paint(HDC dc);

    std::vector<Item> m_items;
    int m_selected = -1;
    int m_hover = -1;
    int m_top = 0;
    int m_itemHeight = 24;
    int m_maxHeight = 0;
    SkinRef<IFont> m_font;
    Color m_normalColor{0, 0, 0, 0};
    Color m_selectColor{0, 0, 0, 0};
    SkinRef<IBackground> m_checkIcon;
    SkinRef<IBackground> m_selectBar;
    std::map<std::u16string, SkinRef<IBackground>> m_images;
    CWndKernel* m_vertical = nullptr;
    CWndKernel* m_horizontal = nullptr;
    int m_pressedRow = -1;
    bool m_pressed = false;
};

} // namespace BrimbleUI
