#pragma once

// The controls of BrimbleUI. Each is made from its XML element by a factory and driven afterwards
// by messages (BrimbleMessages.h); notifications reach the parent as messages sent to it, most as
// WM_COMMAND with the control's name in lParam.

#include "BrimbleUI/BrimbleResources.h"
#include "BrimbleUI/BrimbleWindow.h"

#include <cstdint>

namespace BrimbleUI {

// One look of a button, handed over with UIM_BUTTON_SETSTATE; the button adds its own
// references to the background and the font.
struct StateStyle {
    IBackground* background;
    IFont* font;
    Color textColor;
    int hasColor;
};

// Look indices of a button (wParam of UIM_BUTTON_SETSTATE).
constexpr unsigned UIBL_NORMAL = 0;
constexpr unsigned UIBL_HOVER = 1;
constexpr unsigned UIBL_PUSHED = 2;
constexpr unsigned UIBL_DISABLED = 3;

// Button style: sized to its text and icon.
constexpr std::uint32_t UIBS_FIX = 0x10000;

// Static styles.
constexpr std::uint32_t UISS_MULTILINE = 0x10000;
constexpr std::uint32_t UISS_CENTER = 0x20000;
constexpr std::uint32_t UISS_VCENTER = 0x40000;
constexpr std::uint32_t UISS_BOTTOM = 0x80000;
constexpr std::uint32_t UISS_RIGHT = 0x100000;
constexpr std::uint32_t UISS_FIX = 0x200000;
constexpr std::uint32_t UISS_MAXWIDTH = 0x400000;
constexpr std::uint32_t UISS_PATHELLIPSIS = 0x800000;

// Picture styles; without one the image is stretched.
constexpr std::uint32_t UIIS_CENTER = 0x10000;
constexpr std::uint32_t UIIS_TILE = 0x20000;
constexpr std::uint32_t UIIS_STRETCH = 0x40000;

// Check boxes and radio buttons: the check state (result of UIM_CHECK_GETSTATE, lParam of
// UIM_CHECK_CLICKED, wParam bits of UIM_CHECK_SETSTATE).
constexpr unsigned UICS_UNCHECKED = 1;
constexpr unsigned UICS_CHECKED = 2;
// Their XML style words: "Checked" (made checked), "UnChecked", "Group" (a radio button that
// starts a new group) and "TextCenter" (a radio button's text centred; kept as a style bit).
constexpr std::uint32_t UICS_CHECKEDSTYLE = 0x10000;
constexpr std::uint32_t UICS_UNCHECKEDSTYLE = 0x20000;
constexpr std::uint32_t UIRS_GROUP = 0x40000;
constexpr std::uint32_t UIRS_TEXTCENTER = 0x80000;
// The look set of UIM_CHECK_SETLOOK, OR-ed with the look index (UIBL_).
constexpr unsigned UICL_UNCHECKED = 0x000;
constexpr unsigned UICL_CHECKED = 0x100;

// One look of a check box or radio button: the box image and the text's font and colour.
struct CheckLook {
    IImage* image;
    IFont* font;
    Color textColor;
    int hasColor;
};

// Scroll bars: vertical style bit; the parts whose looks UIM_SCROLL_SETLOOKS sets.
constexpr std::uint32_t UISB_VERT = 0x20000;
constexpr unsigned UISP_BACK = 0;
constexpr unsigned UISP_TOP = 1;
constexpr unsigned UISP_SLIDER = 2;
constexpr unsigned UISP_SLIDERLINE = 3;
constexpr unsigned UISP_BOTTOM = 4;
// wParam of the attach messages of list boxes and edit boxes: a horizontal bar.
constexpr WPARAM UISB_ATTACH_HORZ = 0x10000;
// Codes of WM_HSCROLL / WM_VSCROLL (low word of wParam).
constexpr unsigned SB_LINEUP = 0;
constexpr unsigned SB_LINEDOWN = 1;
constexpr unsigned SB_PAGEUP = 2;
constexpr unsigned SB_PAGEDOWN = 3;
constexpr unsigned SB_THUMBPOSITION = 4;
constexpr unsigned SB_THUMBTRACK = 5;
constexpr unsigned SB_TOP = 6;
constexpr unsigned SB_BOTTOM = 7;
constexpr unsigned SB_ENDSCROLL = 8;

// List box styles: sized to its items, that height limited, (no effect), check marks.
constexpr std::uint32_t UILS_FIX = 0x10000;
constexpr std::uint32_t UILS_MAXHEIGHT = 0x20000;
constexpr std::uint32_t UILS_CENTER = 0x40000;
constexpr std::uint32_t UILS_MULTIPLE = 0x80000;
// WM_COMMAND wParam of a list box: the selection changed.
constexpr WPARAM UILN_SELCHANGE = 1;

// An item for UIM_LIST_ADDITEM: inserted before `index` (outside the list: appended); `image` is
// a name of the list box's image list (null: none).
struct ListItemInfo {
    int index;
    const char16_t* text;
    const char16_t* image;
};

// Edit box styles ("Password", "Multiline", "Vertical Scroll", "Horizontal Scroll",
// "Want Return", "Number", "Simple", "RequestSize", "LineChange", "ReadOnly").
constexpr std::uint32_t UIES_PASSWORD = 0x10000;
constexpr std::uint32_t UIES_MULTILINE = 0x20000;
constexpr std::uint32_t UIES_VSCROLL = 0x40000;
constexpr std::uint32_t UIES_HSCROLL = 0x80000;
constexpr std::uint32_t UIES_WANTRETURN = 0x100000;
constexpr std::uint32_t UIES_NUMBER = 0x200000;
constexpr std::uint32_t UIES_SIMPLE = 0x400000;
constexpr std::uint32_t UIES_REQUESTSIZE = 0x800000;
constexpr std::uint32_t UIES_LINECHANGE = 0x1000000;
constexpr std::uint32_t UIES_READONLY = 0x2000000;
// WM_COMMAND wParam of an edit box.
constexpr WPARAM UIEN_SETFOCUS = 0x100;
constexpr WPARAM UIEN_KILLFOCUS = 0x200;
constexpr WPARAM UIEN_CHANGE = 0x300;

// Combo box styles and WM_COMMAND wParam values. The parts are named "EditPart", "ButtonPart"
// and "ListPart".
constexpr std::uint32_t UICBS_DROPDOWN = 0x10000;
constexpr std::uint32_t UICBS_DROPLIST = 0x20000;
constexpr WPARAM UICBN_SELCHANGE = 1;
constexpr WPARAM UICBN_SETFOCUS = 3;
constexpr WPARAM UICBN_KILLFOCUS = 4;
constexpr WPARAM UICBN_EDITCHANGE = 5;

// Page turner styles: the "current / count" text centred across, and down.
constexpr std::uint32_t UIPS_CENTER = 0x20000;
constexpr std::uint32_t UIPS_VCENTER = 0x40000;

// Trees. An item is a nonzero number, never reused within a tree.
using TreeItem = std::uintptr_t;
constexpr TreeItem UITI_ROOT = 0;
// An item for UIM_TREE_INSERTITEM: under `parent` (UITI_ROOT: top level), after `after` (0: as
// the last child); `image`, `font` and `color` are names of the tree's lists (null: the tree's
// own).
struct TreeItemInfo {
    TreeItem parent;
    TreeItem after;
    const char16_t* text;
    const char16_t* image;
    const char16_t* font;
    const char16_t* color;
    std::intptr_t data;
};
constexpr LPARAM UITE_COLLAPSE = 0;
constexpr LPARAM UITE_EXPAND = 1;
constexpr LPARAM UITE_TOGGLE = 2;
// UIM_TREE_NOTIFY wParam.
constexpr WPARAM UITN_SELCHANGED = 1;
constexpr WPARAM UITN_EXPANDED = 2;
constexpr WPARAM UITN_COLLAPSED = 3;
constexpr WPARAM UITN_ACTIVATE = 4; // double click or Enter
// UIM_TREE_GETITEM wParam.
constexpr WPARAM UITG_FIRST = 0; // the first top-level item (lParam unused)
constexpr WPARAM UITG_NEXT = 1;
constexpr WPARAM UITG_PREVIOUS = 2;
constexpr WPARAM UITG_PARENT = 3;
constexpr WPARAM UITG_CHILD = 4;
constexpr WPARAM UITG_SELECTED = 5; // (lParam unused)

// Control factories, one per XML element ("Button", "Static", "Progress", "Picture", "Scroll",
// "CheckBox", "RadioButton", "Edit", "PagerCtrl", "ListBox", "ComboBox", "Tree", "Slider"). Each
// makes its control as a child of `parent` (a top-level window without parent) from the element
// and the definitions its "template" attribute chains to; during a skin change the child of the
// same name is re-skinned instead. Null for an element of another kind or when no window could
// be made. Called on the parent's thread.
BRIMBLE_API IWindow* CreateButton(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateStatic(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateProgress(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateImageCtrl(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateScroll(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateCheckBox(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateRadioButton(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateEdit(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreatePagerCtrl(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateListBox(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateComboBox(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateTree(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateSlider(IWindow* parent, IXmlWndRes* res, IXmlNode* element);

} // namespace BrimbleUI
