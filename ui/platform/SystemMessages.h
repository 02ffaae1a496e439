#pragma once

// The window system's own message numbers and codes. They keep the values of the desktop system
// the library was first written for, so that the library's translation table (system message ->
// library message) and the codes its nodes answer (hit-test codes, system commands, show
// commands) stay what they always were. Messages at WM_USER and above are free for the library;
// the layer never interprets them.

#include <cstdint>

namespace BrimbleUI::ws {

// ---- messages the layer delivers to window procedures ------------------------------------------
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;   // never generated; the library's own
constexpr uint32_t WM_DESTROY = 0x0002;  // the window is being destroyed (still valid)
constexpr uint32_t WM_MOVE = 0x0003;     // never generated: moves arrive as WM_WINDOWPOSCHANGED
constexpr uint32_t WM_SIZE = 0x0005;     // wParam SIZE_*, lParam MakeLParam(width, height)
constexpr uint32_t WM_ACTIVATE = 0x0006; // wParam WA_ACTIVE / WA_INACTIVE
constexpr uint32_t WM_SETFOCUS = 0x0007; // keyboard focus came to the window
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_ENABLE = 0x000A; // wParam = new enabled state (sent by EnableWindow)
constexpr uint32_t WM_PAINT = 0x000F;  // never generated: presented pixels are kept by the layer
constexpr uint32_t WM_CLOSE = 0x0010;  // close request (window manager, SC_CLOSE)
constexpr uint32_t WM_QUIT = 0x0012;   // thread message; wParam = exit code
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;    // lParam = MinMaxInfo*, filled by the procedure
constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047; // lParam = const WindowPos*
constexpr uint32_t WM_NCDESTROY = 0x0082;     // the final message of a window; its id is dead after
constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1; // never generated (no non-client area)
constexpr uint32_t WM_KEYFIRST = 0x0100;
constexpr uint32_t WM_KEYDOWN = 0x0100; // wParam VK_*, lParam bit 30 = key was down (repeat)
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;       // wParam = one UTF-16 code unit
constexpr uint32_t WM_SYSKEYDOWN = 0x0104; // key with Alt held
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_SYSDEADCHAR = 0x0107; // never generated
constexpr uint32_t WM_KEYLAST = 0x0109;
constexpr uint32_t WM_SYSCOMMAND = 0x0112; // wParam SC_*, lParam = MakeLParam(screen point)
constexpr uint32_t WM_TIMER = 0x0113;      // wParam = timer id
constexpr uint32_t WM_MOUSEFIRST = 0x0200;
constexpr uint32_t WM_MOUSEMOVE = 0x0200; // wParam MK_*, lParam MakeLParam(client point)
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
// wParam: high word = signed delta (WHEEL_DELTA per notch, positive away from the user),
// low word = MK_*; lParam = MakeLParam(SCREEN point).
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_MOUSELAST = 0x020A;
constexpr uint32_t WM_CAPTURECHANGED = 0x0215; // the window lost the capture
constexpr uint32_t WM_DROPFILES = 0x0233;      // never generated
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;     // after TrackMouseLeave, once
constexpr uint32_t WM_HOTKEY = 0x0312; // wParam = hot key id, lParam = MakeLParam(MOD_*, VK_*)
constexpr uint32_t WM_USER = 0x0400;

constexpr int32_t WHEEL_DELTA = 120;

// WM_SIZE wParam
constexpr uint32_t SIZE_RESTORED = 0;
constexpr uint32_t SIZE_MINIMIZED = 1;
constexpr uint32_t SIZE_MAXIMIZED = 2;

// WM_ACTIVATE wParam
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t WA_ACTIVE = 1;

// Mouse key state in mouse messages (wParam) and in the wheel message's low word.
constexpr uint32_t MK_LBUTTON = 0x0001;
constexpr uint32_t MK_RBUTTON = 0x0002;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;
constexpr uint32_t MK_MBUTTON = 0x0010;

// Hot key modifiers.
constexpr uint32_t MOD_ALT = 0x0001;
constexpr uint32_t MOD_CONTROL = 0x0002;
constexpr uint32_t MOD_SHIFT = 0x0004;

// ShowWindow commands (also the values the library passes around as "show state").
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// System commands (WM_SYSCOMMAND wParam) that DefWindowProc carries out. SC_SIZE + 1..8 sizes from
// an edge (1 left, 2 right, 3 top, 4 top-left, 5 top-right, 6 bottom, 7 bottom-left,
// 8 bottom-right); SC_MOVE with any low nibble starts the move loop.
constexpr uint32_t SC_SIZE = 0xF000;
constexpr uint32_t SC_MOVE = 0xF010;
constexpr uint32_t SC_MINIMIZE = 0xF020;
constexpr uint32_t SC_MAXIMIZE = 0xF030;
constexpr uint32_t SC_CLOSE = 0xF060;
constexpr uint32_t SC_RESTORE = 0xF120;

// SetWindowPos flags (the system's meaning: NOSIZE keeps the size, NOMOVE the position).
constexpr uint32_t SWP_NOSIZE = 0x0001;
constexpr uint32_t SWP_NOMOVE = 0x0002;
constexpr uint32_t SWP_NOZORDER = 0x0004;
constexpr uint32_t SWP_NOACTIVATE = 0x0010;

// Virtual-key codes delivered in key messages (and accepted by IsKeyDown and RegisterHotKey).
// Letters are 'A'..'Z' (upper case whatever Shift says), digits '0'..'9'.
constexpr uint32_t VK_LBUTTON = 0x01;
constexpr uint32_t VK_RBUTTON = 0x02;
constexpr uint32_t VK_MBUTTON = 0x04;
constexpr uint32_t VK_BACK = 0x08;
constexpr uint32_t VK_TAB = 0x09;
constexpr uint32_t VK_RETURN = 0x0D;
constexpr uint32_t VK_SHIFT = 0x10;
constexpr uint32_t VK_CONTROL = 0x11;
constexpr uint32_t VK_MENU = 0x12; // Alt
constexpr uint32_t VK_PAUSE = 0x13;
constexpr uint32_t VK_CAPITAL = 0x14;
constexpr uint32_t VK_ESCAPE = 0x1B;
constexpr uint32_t VK_SPACE = 0x20;
constexpr uint32_t VK_PRIOR = 0x21; // Page Up
constexpr uint32_t VK_NEXT = 0x22;  // Page Down
constexpr uint32_t VK_END = 0x23;
constexpr uint32_t VK_HOME = 0x24;
constexpr uint32_t VK_LEFT = 0x25;
constexpr uint32_t VK_UP = 0x26;
constexpr uint32_t VK_RIGHT = 0x27;
constexpr uint32_t VK_DOWN = 0x28;
constexpr uint32_t VK_INSERT = 0x2D;
constexpr uint32_t VK_DELETE = 0x2E;
constexpr uint32_t VK_NUMPAD0 = 0x60; // .. VK_NUMPAD9 = 0x69
constexpr uint32_t VK_MULTIPLY = 0x6A;
constexpr uint32_t VK_ADD = 0x6B;
constexpr uint32_t VK_SUBTRACT = 0x6D;
constexpr uint32_t VK_DECIMAL = 0x6E;
constexpr uint32_t VK_DIVIDE = 0x6F;
constexpr uint32_t VK_F1 = 0x70; // .. VK_F24 = 0x87
constexpr uint32_t VK_F4 = 0x73;
constexpr uint32_t VK_F12 = 0x7B;
constexpr uint32_t VK_LSHIFT = 0xA0;
constexpr uint32_t VK_RSHIFT = 0xA1;
constexpr uint32_t VK_LCONTROL = 0xA2;
constexpr uint32_t VK_RCONTROL = 0xA3;
constexpr uint32_t VK_LMENU = 0xA4;
constexpr uint32_t VK_RMENU = 0xA5;
constexpr uint32_t VK_OEM_1 = 0xBA;      // ;:
constexpr uint32_t VK_OEM_PLUS = 0xBB;   // =+
constexpr uint32_t VK_OEM_COMMA = 0xBC;  // ,<
constexpr uint32_t VK_OEM_MINUS = 0xBD;  // -_
constexpr uint32_t VK_OEM_PERIOD = 0xBE; // .>
constexpr uint32_t VK_OEM_2 = 0xBF;      // /?
constexpr uint32_t VK_OEM_3 = 0xC0;      // `~
constexpr uint32_t VK_OEM_4 = 0xDB;      // [{
constexpr uint32_t VK_OEM_5 = 0xDC;      // \|
constexpr uint32_t VK_OEM_6 = 0xDD;      // ]}
constexpr uint32_t VK_OEM_7 = 0xDE;      // '"

} // namespace BrimbleUI::ws
