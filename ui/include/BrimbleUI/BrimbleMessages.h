#pragma once

// Message numbers of BrimbleUI, shared by the library and its programs: the system's numbers
// where the meaning is the system's, UIM_ numbers otherwise.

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

// wParam = 0, lParam = the control's name (const char16_t*).
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t UIM_TIMER = 0x0112; // wParam = timer id
// lParam = client point (x low 16 bits, y high 16 bits); result = hit-test code or system command.
constexpr std::uint32_t UIM_HITTEST = 0x0113;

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

constexpr std::uint32_t UIM_RADIOCHECKED = 0x0701; // wParam = group, lParam = the radio button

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
