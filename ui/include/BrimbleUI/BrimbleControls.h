#pragma once

// The controls of BrimbleUI. Each is made from its XML element by a factory and driven afterwards
// by messages (BrimbleMessages.h); notifications reach the parent as messages sent to it, most as
// WM_COMMAND with the control's name in lParam.

#include "BrimbleUI/BrimbleResources.h"
#include "BrimbleUI/BrimbleWindow.h"

#include <cstddef>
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

// Browser: a web page shown over the control, in a window of its own that follows it. Pages
// of the origins the program allows get an object window.external: the fixed names
// (IsBrimbleWebBrowser answers true, FetchServerInfo shows a page of the local folder, the
// others exist so that a page can test for them) and the names registered with
// UIM_BROWSER_REGISTERNAME, whose calls reach the callback set with UIM_BROWSER_SETCALLBACK.
// Calls that reach the program return a promise to the page. Without the page helper
// (brimble-web) or a display for it, the control shows its background.
//
// Commands (wParam of UIM_BROWSER_COMMAND):
constexpr WPARAM UIBC_NAVIGATE = 0x813; // lParam = address (const char16_t*): http, https,
                                        // about, or a file inside the local folder
constexpr WPARAM UIBC_GOBACK = 0x814;
constexpr WPARAM UIBC_GOFORWARD = 0x815;
constexpr WPARAM UIBC_REFRESH = 0x816;
constexpr WPARAM UIBC_STOP = 0x817;
constexpr WPARAM UIBC_RUNSCRIPT = 0x818; // lParam = script run in the page (const char16_t*)
// lParam = an origin whose pages get the external object ("https://host[:port]"), or "file://"
// for the pages of the local folder (const char16_t*). No origin is allowed at first.
constexpr WPARAM UIBC_ALLOWORIGIN = 0x819;
// lParam = the local folder (const char16_t*, an existing folder): local pages are shown only
// from inside it. At first the program's own folder.
constexpr WPARAM UIBC_SETLOCALFOLDER = 0x81A;

// Notifications: WM_COMMAND to the parent with this wParam and the control's name in lParam.
constexpr WPARAM UIBN_READY = 0x821;            // the page view is up
constexpr WPARAM UIBN_DOCUMENTCOMPLETE = 0x822; // a page finished loading
constexpr WPARAM UIBN_UNAVAILABLE = 0x823;      // no page view: the background stands in
constexpr WPARAM UIBN_REFUSED = 0x824;          // a page was not shown (an address not allowed)

// A value that crosses the script bridge: its JavaScript type and its text ("true"/"false",
// a number's decimal form, the string itself, JSON for objects and arrays; empty for undefined
// and null).
enum class BrowserValueType : int { Undefined, Null, Boolean, Number, String, Object };
struct BrowserValue {
    BrowserValueType type;
    const char16_t* text;
};

// How a name was called (BrowserCall::flags).
constexpr unsigned UIBF_METHOD = 1;

// A call of a registered name; the texts live for the duration of the call.
struct BrowserCall {
    int id;
    unsigned flags;
    const char16_t* name;
    const char16_t* origin;  // of the calling page: "https://host[:port]" or "file://"
    const char16_t* address; // of the calling page
    const BrowserValue* args;
    std::size_t argCount;
};

// Where the program puts its answer to a call.
class BRIMBLE_API IBrowserResult {
public:
    virtual void Set(BrowserValueType type, const char16_t* text) = 0;

protected:
    virtual ~IBrowserResult() = default;
};

class BRIMBLE_API IBrowserCallback {
public:
    // On the UI thread, for each call of a registered name. Nonzero: the page's promise
    // resolves with what `result` was set to (undefined when it was not); zero rejects it.
    virtual int Invoke(void* data, const BrowserCall& call, IBrowserResult& result) = 0;

protected:
    virtual ~IBrowserCallback() = default;
};

// Control factories, one per XML element ("Button", "Static", "Progress", "Picture", "Scroll",
// "CheckBox", "RadioButton", "Edit", "PagerCtrl", "ListBox", "ComboBox", "Tree", "Slider",
// "Browser"). Each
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
BRIMBLE_API IWindow* CreateBrowser(IWindow* parent, IXmlWndRes* res, IXmlNode* element);

} // namespace BrimbleUI
