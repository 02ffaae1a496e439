#pragma once

// The tray icon's own small windows on its display connection: the tip shown while the pointer
// rests on the icon, and the pop-up menu. Both are override-redirect windows placed at the
// pointer and kept on the screen. Thread rules: the tray icon's thread only.

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace quarrow {

class TrayTip {
public:
    explicit TrayTip(Display* display) : m_display(display) {}
    ~TrayTip() { Hide(); }
    TrayTip(const TrayTip&) = delete;
    TrayTip& operator=(const TrayTip&) = delete;

    void Show(const std::string& text, int pointerX, int pointerY);
    void Hide();
    bool Visible() const { return m_window != 0; }
    // Redraws after an Expose of its window.
    bool Owns(Window window) const { return window != 0 && window == m_window; }
    void Paint();

private:
    Display* m_display;
    Window m_window = 0;
    std::string m_text;
    int m_width = 0;
    int m_height = 0;
};

class TrayMenu {
public:
    struct Item {
        int command;
        std::string text;
    };

    TrayMenu(Display* display, std::vector<Item> items)
        : m_display(display), m_items(std::move(items)) {}
    ~TrayMenu() { Close(); }
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    // Opens at the pointer and grabs pointer and keyboard until an item is chosen or the menu
    // is dismissed.
    void Open(int pointerX, int pointerY);
    void Close();
    bool IsOpen() const { return m_window != 0; }
    // An event while open; the chosen command, 0 when none was chosen by it.
    int Handle(const XEvent& event);

private:
    void Paint();
    int ItemAt(int x, int y) const;

    Display* m_display;
    std::vector<Item> m_items;
    Window m_window = 0;
    int m_width = 0;
    int m_itemHeight = 0;
    int m_highlight = -1;
};

} // namespace quarrow
