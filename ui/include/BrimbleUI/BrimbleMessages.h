#pragma once

// Message numbers of BrimbleUI, shared by the library and its programs: the system's numbers
// where the meaning is the system's, UIM_ numbers otherwise.

#include "BrimbleUI/BrimbleTypes.h"

#include <cstdint>

namespace BrimbleUI {

constexpr std::uint32_t WM_CREATE = 0x0001; // lParam = the node
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_SIZE = 0x0005;      // lay out the children again
constexpr std::uint32_t WM_SETFOCUS = 0x0007;  // lParam = the previous focus node
constexpr std::uint32_t WM_KILLFOCUS = 0x0008; // lParam = the new focus node
constexpr std::uint32_t UIM_ENABLE = 0x0009;   // wParam = new enabled state
// wParam = device context (origin at the client top-left), lParam = clip RECT* or 0.
constexpr std::uint32_t UIM_PAINT = 0x000A;
constexpr std::uint32_t WM_SHOWWINDOW = 0x0018; // wParam = new visibility
// lParam = show command: 2 minimised, 3 maximised, 9 restored, or what CDialog::Show was given.
constexpr std::uint32_t UIM_SHOWSTATE = 0x0019;
constexpr std::uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr std::uint32_t UIM_QUERYTABSTOP = 0x0048; // nonzero: takes the focus by Tab

// Key messages go to the focus node.
constexpr std::uint32_t WM_KEYFIRST = 0x0100;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_KEYUP = 0x0101;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr std::uint32_t WM_SYSKEYUP = 0x0105;
constexpr std::uint32_t WM_SYSCHAR = 0x0106;
constexpr std::uint32_t WM_KEYLAST = 0x0109;

// A control's notification to its parent: wParam = what happened (0 for a click), lParam = the
// control's name (const char16_t*). Menus send wParam 0, lParam = the chosen item's id, which is
// always from 1 to UI_LARGEST_MENU_ID, far below any address: IsMenuItemId tells them apart.
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr LPARAM UI_LARGEST_MENU_ID = 0xFFFF;
inline bool IsMenuItemId(LPARAM lParam) {
    return lParam > 0 && lParam <= UI_LARGEST_MENU_ID;
}
constexpr std::uint32_t UIM_TIMER = 0x0112; // wParam = timer id
// lParam = client point (x low 16 bits, y high 16 bits); result = hit-test code or system command.
constexpr std::uint32_t UIM_HITTEST = 0x0113;
// From a scroll bar to its parent: wParam = (position << 16) | SB_ code, lParam = the bar
// (IWindow*). Horizontal bars send WM_HSCROLL, vertical ones WM_VSCROLL.
constexpr std::uint32_t WM_HSCROLL = 0x0114;
constexpr std::uint32_t WM_VSCROLL = 0x0115;

// Mouse messages carry the point in the receiving node's client coordinates.
constexpr std::uint32_t WM_MOUSEFIRST = 0x0200;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr std::uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr std::uint32_t WM_RBUTTONUP = 0x0205;
constexpr std::uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr std::uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr std::uint32_t WM_MBUTTONUP = 0x0208;
constexpr std::uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr std::uint32_t WM_MOUSEWHEEL = 0x020A; // the point is on the screen
constexpr std::uint32_t WM_MOUSELAST = 0x020A;
constexpr std::uint32_t WM_CAPTURECHANGED = 0x0215; // lParam = the new capture node or 0
constexpr std::uint32_t WM_DROPFILES = 0x0233;
constexpr std::uint32_t WM_MOUSELEAVE = 0x02A3;

constexpr std::uint32_t UIM_DISPATCH = 0x0300; // delivery of a marshalled message
constexpr std::uint32_t UIM_SETRANGE = 0x0501; // lParam = IRange*; the node adds a reference
constexpr std::uint32_t UIM_GETTEXTLENGTH = 0x0502;
// wParam = buffer size in characters, lParam = char16_t buffer; result = characters copied.
constexpr std::uint32_t UIM_GETTEXT = 0x0503;
constexpr std::uint32_t UIM_SETTEXT = 0x0504; // lParam = const char16_t* (0: empty)
// lParam = IBackground*; the node takes over the caller's reference.
constexpr std::uint32_t UIM_SETBACKGROUND = 0x0505;
constexpr std::uint32_t UIM_SETMARGIN = 0x0506;      // lParam = const RECT* of margins
constexpr std::uint32_t UIM_PRINT = 0x0507;          // wParam = device context
constexpr std::uint32_t UIM_SETMINSIZE = 0x0508;     // wParam = width, lParam = height
constexpr std::uint32_t UIM_CLOSE = 0x0509;          // posted to the root on a close request
constexpr std::uint32_t UIM_SETOWNERFILTER = 0x050A; // lParam = IMessageFilter*; result = old

// Controls (pictures, statics, buttons).
constexpr std::uint32_t UIM_IMAGE_SETIMAGE = 0x0601;
constexpr std::uint32_t UIM_IMAGE_ANIMATE = 0x0602;
constexpr std::uint32_t UIM_STATIC_SETFONT = 0x0621;
constexpr std::uint32_t UIM_STATIC_SETCOLOR = 0x0622;
constexpr std::uint32_t UIM_STATIC_SETMAXWIDTH = 0x0623;
constexpr std::uint32_t UIM_BUTTON_SETSTATE = 0x0641;
constexpr std::uint32_t UIM_BUTTON_SETICON = 0x0642;

// Scroll bar. wParam = part (UISP_), lParam = IImage*[4] (Normal, Hover, Pushed, Disable; null
// entries skipped); the bar adds its own references. Result 0 for a part above UISP_BOTTOM.
constexpr std::uint32_t UIM_SCROLL_SETLOOKS = 0x0661;
// wParam = the value. A maximum below the position lowers the position; a page must be below
// the maximum and a position not above it (result 0 otherwise, else 1).
constexpr std::uint32_t UIM_SCROLL_SETMAX = 0x0662;
constexpr std::uint32_t UIM_SCROLL_SETPAGE = 0x0663;
constexpr std::uint32_t UIM_SCROLL_SETPOS = 0x0664;
// Result = the value.
constexpr std::uint32_t UIM_SCROLL_GETMAX = 0x0665;
constexpr std::uint32_t UIM_SCROLL_GETPAGE = 0x0666;
constexpr std::uint32_t UIM_SCROLL_GETPOS = 0x0667;

// Check box and radio button.
constexpr std::uint32_t UIM_CHECK_GETSTATE = 0x0681; // result UICS_CHECKED or UICS_UNCHECKED
// wParam: UICS_CHECK checks, UICS_UNCHECK unchecks; only a change repaints.
constexpr std::uint32_t UIM_CHECK_SETSTATE = 0x0682;
// One look: wParam = (UICL_CHECKED or UICL_UNCHECKED) | look index (UIBL_), lParam = const
// CheckLook*; the control adds its own references. Result 0 for a bad index or a null look.
constexpr std::uint32_t UIM_CHECK_SETLOOK = 0x0683;
// To the parent after a click: wParam = the check box's name, lParam = its new state.
constexpr std::uint32_t UIM_CHECK_CLICKED = 0x0684;
constexpr std::uint32_t UIM_RADIO_SETGROUP = 0x0700; // lParam = the group number
constexpr std::uint32_t UIM_RADIOCHECKED = 0x0701;   // wParam = group, lParam = the radio button

// Edit box (to the edit unless marked "to the parent").
// lParam = IBackground*[wParam] (Normal, Focus, ReadOnly, Disable; wParam 1 to 4); the edit takes
// over the caller's references. Result 0 for a null array or a count below 1.
constexpr std::uint32_t UIM_EDIT_SETLOOKS = 0x0720;
constexpr std::uint32_t UIM_EDIT_SETFONT = 0x0721;  // lParam = IFont* for new text
constexpr std::uint32_t UIM_EDIT_SETCOLOR = 0x0722; // lParam = const Color* for new text
// lParam = the bar, wParam UISB_ATTACH_HORZ or vertical otherwise; result 0 when one of that
// direction is attached already.
constexpr std::uint32_t UIM_EDIT_ATTACHSCROLL = 0x0723;
// wParam = const char16_t* target (null: empty), lParam = the link's text. Result 1 when inserted.
constexpr std::uint32_t UIM_EDIT_INSERTLINK = 0x0724;
// wParam = const char16_t* code, lParam = IImage* (the edit adds a reference). Result 1 when
// inserted.
constexpr std::uint32_t UIM_EDIT_INSERTIMAGE = 0x0725;
// wParam = an image's code; result = const char16_t*, the text that stands for the image (the
// edit answers with the code; an owner filter may answer otherwise).
constexpr std::uint32_t UIM_EDIT_IMAGETEXT = 0x0726;
// wParam nonzero: read-only on; result = the previous read-only bit (UIES_READONLY or 0).
constexpr std::uint32_t UIM_EDIT_SETREADONLY = 0x0727;
constexpr std::uint32_t UIM_EDIT_SETMAXLENGTH = 0x0728; // wParam; below 1: no maximum
// To the parent: wParam = the edit's name, lParam = the height the content needs.
constexpr std::uint32_t UIM_EDIT_REQUESTSIZE = 0x0729;
// To the parent: wParam = the edit's name, lParam = (old line count << 16) | new line count.
constexpr std::uint32_t UIM_EDIT_LINECHANGE = 0x0730;
constexpr std::uint32_t UIM_EDIT_CLEAR = 0x0731;
// wParam, lParam = int* receiving the selection's start and end (either may be null).
constexpr std::uint32_t UIM_EDIT_GETSEL = 0x0732;
// Selects from wParam to lParam; a start below 0 or at or past the end puts the caret at the end.
constexpr std::uint32_t UIM_EDIT_SETSEL = 0x0733;
// To the parent: wParam = the link's target, lParam = its text (const char16_t* each).
constexpr std::uint32_t UIM_EDIT_LINKCLICKED = 0x0734;
constexpr std::uint32_t UIM_EDIT_LINKENTER = 0x0735;
constexpr std::uint32_t UIM_EDIT_LINKLEAVE = 0x0736;

// List box.
// lParam = the bar, wParam UISB_ATTACH_HORZ or vertical otherwise; ignored when one of that
// direction is attached.
constexpr std::uint32_t UIM_LIST_ATTACHSCROLL = 0x0740;
constexpr std::uint32_t UIM_LIST_SETFONT = 0x0741; // lParam = IFont*
constexpr std::uint32_t UIM_LIST_SETCOLORS =
    0x0742; // wParam = 2, lParam = Color[2] (normal, select)
constexpr std::uint32_t UIM_LIST_SETITEMHEIGHT = 0x0743; // wParam
// lParam = const ListItemInfo*; result = the new item's index.
constexpr std::uint32_t UIM_LIST_ADDITEM = 0x0744;
// wParam = index, lParam = value; result 1, 0 for an index outside the list.
constexpr std::uint32_t UIM_LIST_SETITEMDATA = 0x0745;
// wParam = check mark background, lParam = selection bar background (IBackground*, null allowed).
constexpr std::uint32_t UIM_LIST_SETLOOKS = 0x0746;
constexpr std::uint32_t UIM_LIST_SETMAXHEIGHT = 0x0747; // wParam
constexpr std::uint32_t UIM_LIST_GETSEL = 0x0748;       // result = selected index, -1 for none
// wParam = index (outside the list: none); result 1.
constexpr std::uint32_t UIM_LIST_SETSEL = 0x0749;
// wParam = index; result = const char16_t* valid until the item changes, 0 outside the list.
constexpr std::uint32_t UIM_LIST_GETITEMTEXT = 0x0750;
constexpr std::uint32_t UIM_LIST_GETITEMDATA = 0x0751; // wParam = index; 0 outside the list
constexpr std::uint32_t UIM_LIST_GETCOUNT = 0x0752;
constexpr std::uint32_t UIM_LIST_DELETEITEM = 0x0753; // lParam = index; result 0
// wParam = index, lParam = const char16_t* image name; result 1, 0 outside the list or for null.
constexpr std::uint32_t UIM_LIST_SETITEMIMAGE = 0x0754;
// Whether an item is checked (list boxes with "Multiple"): wParam = index; result 1 or 0.
constexpr std::uint32_t UIM_LIST_GETCHECK = 0x0755;

// Combo box. lParam = IWindow** receiving the part; result 1 (0 for a null pointer).
constexpr std::uint32_t UIM_COMBO_GETEDIT = 0x0760;
constexpr std::uint32_t UIM_COMBO_GETBUTTON = 0x0762;
constexpr std::uint32_t UIM_COMBO_GETLIST = 0x0763;
// Hand over a part in lParam; result 0 when that part is set already or lParam is null.
constexpr std::uint32_t UIM_COMBO_SETEDIT = 0x0764;
constexpr std::uint32_t UIM_COMBO_SETBUTTON = 0x0765;
constexpr std::uint32_t UIM_COMBO_SETLIST = 0x0766;

constexpr std::uint32_t UIM_PAGERPREV = 0x0802;
constexpr std::uint32_t UIM_PAGERNEXT = 0x0803;
constexpr std::uint32_t UIM_SETCURPAGE = 0x0804;
constexpr std::uint32_t UIM_SETPAGECOUNT = 0x0805;
constexpr std::uint32_t UIM_PAGERINIT = 0x0806;
constexpr std::uint32_t UIM_INITIALIZED = 0x0807;
constexpr std::uint32_t UIM_PROGRESS_SETBAR = 0x0808;
constexpr std::uint32_t UIM_PROGRESS_SETRANGE = 0x0809;
constexpr std::uint32_t UIM_PROGRESS_SETPOS = 0x0810;
constexpr std::uint32_t UIM_PROGRESS_GETPOS = 0x0811;

// Slider. It shares the progress bar's numbers: UIM_PROGRESS_SETBAR (wParam = filled part,
// lParam = whole bar, IBackground* each; null keeps the previous), UIM_PROGRESS_SETRANGE
// (lParam = maximum), UIM_PROGRESS_SETPOS (lParam = position) and UIM_PROGRESS_GETPOS.
constexpr std::uint32_t UIM_SLIDER_SETTHUMBWIDTH = 0x0A01; // lParam, used by UIM_INITIALIZED
constexpr std::uint32_t UIM_SLIDER_SETBARHEIGHT = 0x0A02;  // lParam, used by UIM_INITIALIZED
constexpr std::uint32_t UIM_SLIDER_SETTHUMB = 0x0A03;      // lParam = IBackground*
// To the parent: wParam = the new position, lParam = the slider's name.
constexpr std::uint32_t UIM_SLIDER_POSCHANGED = 0x0A04;

// Tree.
constexpr std::uint32_t UIM_TREE_INSERTITEM = 0x0900; // lParam = const TreeItemInfo*; result = item
constexpr std::uint32_t UIM_TREE_DELETEITEM = 0x0901; // wParam = item (UITI_ROOT: all)
// wParam = item, lParam = UITE_COLLAPSE, UITE_EXPAND or UITE_TOGGLE; result 1 for an item with
// children.
constexpr std::uint32_t UIM_TREE_EXPAND = 0x0902;
// wParam = item to select (0: none); result = the item selected before.
constexpr std::uint32_t UIM_TREE_SELECT = 0x0903;
// List boxes and trees: lParam = const std::map<std::u16string, IBackground*>* that replaces the
// control's image list; the control adds its own references.
constexpr std::uint32_t UIM_SETIMAGELIST = 0x0904;
// Trees: lParam = const std::map<std::u16string, IFont*>* / std::map<std::u16string, Color>*.
constexpr std::uint32_t UIM_TREE_SETFONTLIST = 0x0905;
constexpr std::uint32_t UIM_TREE_SETCOLORLIST = 0x0906;
// To the parent: wParam = what happened (UITN_), lParam = the item.
constexpr std::uint32_t UIM_TREE_NOTIFY = 0x0907;
// wParam = UITG_ relation, lParam = item; result = the related item or 0.
constexpr std::uint32_t UIM_TREE_GETITEM = 0x0908;
// wParam = item; result = const char16_t* text (valid until the item changes) / its data.
constexpr std::uint32_t UIM_TREE_GETITEMTEXT = 0x0909;
constexpr std::uint32_t UIM_TREE_GETITEMDATA = 0x090A;

// Hit-test codes answered to UIM_HITTEST.
constexpr std::uint32_t HTCLIENT = 1;
constexpr std::uint32_t HTCAPTION = 2;
constexpr std::uint32_t HTLEFT = 10;
constexpr std::uint32_t HTRIGHT = 11;
constexpr std::uint32_t HTTOP = 12;
constexpr std::uint32_t HTTOPLEFT = 13;
constexpr std::uint32_t HTTOPRIGHT = 14;
constexpr std::uint32_t HTBOTTOM = 15;
constexpr std::uint32_t HTBOTTOMLEFT = 16;
constexpr std::uint32_t HTBOTTOMRIGHT = 17;

// Window style words of a root node.
constexpr std::uint32_t UIWS_NOAPPWND = 0x01;
constexpr std::uint32_t UIWS_MAXSIZE = 0x02;
constexpr std::uint32_t UIWS_RESIZING = 0x04;
constexpr std::uint32_t UIWS_TOPMOST = 0x08;
constexpr std::uint32_t UIWS_ACCEPTFILE = 0x10;
constexpr std::uint32_t UIWS_MINSIZE = 0x20;
constexpr std::uint32_t UIWS_CENTERPOS = 0x40;

} // namespace BrimbleUI
