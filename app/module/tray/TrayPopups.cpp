/*
 * Draws the tip and the pop-up menu as override-redirect windows with cairo and pango on the
 * display the caller gives. Both measure their text on a throw-away image surface, size a window
 * to it, put it near the pointer but inside the screen, and repaint through an xlib cairo surface
 * on Expose. TrayMenu grabs the pointer and keyboard while it is open, keeps a highlighted row,
 * and turns a click or Enter into the item's command and closes itself. The caller runs the event
 * loop and passes each event to Handle, which gives 0 when nothing was chosen.
 */
#include "app/module/tray/TrayPopups.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>
#include <pango/pangocairo.h>

#include <algorithm>

namespace quarrow {
namespace {

// The inset around text; the menu also adds 6*kPadding of width and indents its text by
// 3*kPadding.
constexpr int kPadding = 6;
constexpr int kTipOffsetX = 12;
constexpr int kTipOffsetY = 20;
// A pango font description: family and point size.
constexpr const char* kFont = "Sans 9";

struct TextExtent {
    int width = 0;
    int height = 0;
};

// The caller unrefs the layout; the text is given with its byte length and must be UTF-8.
PangoLayout* Layout(cairo_t* dc, const std::string& text) {
    PangoLayout* layout = pango_cairo_create_layout(dc);
    PangoFontDescription* font = pango_font_description_from_string(kFont);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    return layout;
}

TextExtent Measure(const std::string& text) {
    // The 1×1 surface only gives pango a cairo context; the measured size depends on the text
    // alone, and empty text gives a width of 0.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* dc = cairo_create(surface);
    PangoLayout* layout = Layout(dc, text);
    TextExtent extent;
    pango_layout_get_pixel_size(layout, &extent.width, &extent.height);
    g_object_unref(layout);
    cairo_destroy(dc);
    cairo_surface_destroy(surface);
    return extent;
}

Window CreatePopup(Display* display, int x, int y, int width, int height, long events) {
    const int screen = DefaultScreen(display);
    // On the screen whole, wherever the pointer is.
    x = std::max(0, std::min(x, DisplayWidth(display, screen) - width));
    y = std::max(0, std::min(y, DisplayHeight(display, screen) - height));
    XSetWindowAttributes attributes{};
    // Override-redirect keeps the window manager from framing, moving or focusing the window.
    attributes.override_redirect = True;
    attributes.event_mask = events;
    attributes.background_pixel = WhitePixel(display, screen);
    const Window window = XCreateWindow(
        display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWEventMask | CWBackPixel, &attributes);
    XMapRaised(display, window);
    return window;
}

cairo_t* PaintContext(Display* display, Window window, int width, int height,
                      cairo_surface_t*& surface) {
    const int screen = DefaultScreen(display);
    // Uses the default visual, matching the CopyFromParent windows that CreatePopup makes on the
    // root; the surface comes back through the reference for EndPaint to free.
    surface = cairo_xlib_surface_create(display, window, DefaultVisual(display, screen), width,
                                        height);
    return cairo_create(surface);
}

void EndPaint(Display* display, cairo_t* dc, cairo_surface_t* surface) {
    cairo_destroy(dc);
    // Finishes the cairo drawing and flushes it, so it reaches the server without waiting for the
    // next flush in the event loop.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    XFlush(display);
}

} // namespace

// ---- tip ----------------------------------------------------------------------------------------

void TrayTip::Show(const std::string& text, int pointerX, int pointerY) {
    // One tip at a time; empty text leaves no tip.
    Hide();
    if (text.empty()) {
        return;
    }
    m_text = text;
    const TextExtent extent = Measure(text);
    // Text of 80×14 pixels gives a 92×26 window, placed 12 pixels right of and 20 below the
    // pointer.
    m_width = extent.width + 2 * kPadding;
    m_height = extent.height + 2 * kPadding;
    m_window = CreatePopup(m_display, pointerX + kTipOffsetX, pointerY + kTipOffsetY, m_width,
                           m_height, ExposureMask);
    // Drawn at once; a later Expose repaints it when the icon's Handle passes it on.
    Paint();
}

void TrayTip::Hide() {
    if (m_window != 0) {
        XDestroyWindow(m_display, m_window);
        XFlush(m_display);
        m_window = 0;
    }
}

void TrayTip::Paint() {
    if (m_window == 0) {
        return;
    }
    cairo_surface_t* surface = nullptr;
    cairo_t* dc = PaintContext(m_display, m_window, m_width, m_height, surface);
    cairo_set_source_rgb(dc, 1.0, 1.0, 0.88);
    cairo_paint(dc);
    cairo_set_source_rgb(dc, 0.4, 0.4, 0.4);
    // The 0.5 offsets put the 1-pixel line on pixel centres so it is drawn sharp.
    cairo_rectangle(dc, 0.5, 0.5, m_width - 1, m_height - 1);
    cairo_set_line_width(dc, 1);
    cairo_stroke(dc);
    cairo_set_source_rgb(dc, 0, 0, 0);
    cairo_move_to(dc, kPadding, kPadding);
    PangoLayout* layout = Layout(dc, m_text);
    pango_cairo_show_layout(dc, layout);
    g_object_unref(layout);
    EndPaint(m_display, dc, surface);
}

// ---- menu ---------------------------------------------------------------------------------------

void TrayMenu::Open(int pointerX, int pointerY) {
    Close();
    // Close comes first, so only one menu exists; with no items no window is made.
    if (m_items.empty()) {
        return;
    }
    m_width = 0;
    m_itemHeight = 0;
    for (const Item& item : m_items) {
        const TextExtent extent = Measure(item.text);
        // Item texts 60 and 90 wide and 14 high give a width of 126 and rows 26 high; the window
        // is then 2*26+2 = 54 high, with one border pixel above and below.
        m_width = std::max(m_width, extent.width + 6 * kPadding);
        m_itemHeight = std::max(m_itemHeight, extent.height + 2 * kPadding);
    }
    const int height = m_itemHeight * static_cast<int>(m_items.size()) + 2;
    m_window = CreatePopup(m_display, pointerX, pointerY, m_width, height,
                           ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask |
                               KeyPressMask | LeaveWindowMask);
    // No row is highlighted until the pointer moves over one or an arrow key is pressed.
    m_highlight = -1;
    const Window root = DefaultRootWindow(m_display);
    // With owner_events True and the grab on the menu, a click in another program's window is
    // reported to the menu with coordinates outside it, which Handle treats as outside. The
    // keyboard grab on the root lets Escape, the arrows and Enter reach the menu whatever has the
    // focus.
    XGrabPointer(m_display, m_window, True,
                 PointerMotionMask | ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
    XGrabKeyboard(m_display, root, True, GrabModeAsync, GrabModeAsync, CurrentTime);
    Paint();
}

void TrayMenu::Close() {
    if (m_window == 0) {
        return;
    }
    XUngrabPointer(m_display, CurrentTime);
    XUngrabKeyboard(m_display, CurrentTime);
    XDestroyWindow(m_display, m_window);
    XFlush(m_display);
    m_window = 0;
}

int TrayMenu::ItemAt(int x, int y) const {
    const int height = m_itemHeight * static_cast<int>(m_items.size());
    // Rows start at y 1, below the border: with rows 26 high, y 1 to 26 is row 0, 27 to 52 is row
    // 1, and 0 or 53 gives -1.
    if (x < 0 || x >= m_width || y < 1 || y >= height + 1 || m_itemHeight <= 0) {
        return -1;
    }
    return (y - 1) / m_itemHeight;
}

int TrayMenu::Handle(const XEvent& event) {
    if (m_window == 0) {
        return 0;
    }
    switch (event.type) {
    case Expose:
        if (event.xexpose.window == m_window) {
            Paint();
        }
        break;
    case MotionNotify: {
        // Motion reported for another window clears the highlight.
        const int item = event.xmotion.window == m_window
                             ? ItemAt(event.xmotion.x, event.xmotion.y)
                             : -1;
        if (item != m_highlight) {
            m_highlight = item;
            Paint();
        }
        break;
    }
    case ButtonPress:
        // A press outside every row closes the menu; a press on a row waits for its release.
        if (event.xbutton.window != m_window ||
            ItemAt(event.xbutton.x, event.xbutton.y) < 0) {
            Close();
        }
        break;
    case ButtonRelease: {
        // A release on a row chooses it; a release anywhere else leaves the menu as it is.
        const int item = event.xbutton.window == m_window
                             ? ItemAt(event.xbutton.x, event.xbutton.y)
                             : -1;
        if (item >= 0) {
            const int command = m_items[static_cast<size_t>(item)].command;
            Close();
            return command;
        }
        break;
    }
    case KeyPress: {
        // Index 0 takes the key's unshifted symbol.
        const KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&event.xkey), 0);
        const int count = static_cast<int>(m_items.size());
        if (key == XK_Escape) {
            Close();
        } else if (key == XK_Down || key == XK_Up) {
            // Wraps around: with two items and no highlight, Down gives row 0 and Up gives
            // (-1+2-1)%2 = 0; from row 0, Up gives row 1.
            m_highlight = key == XK_Down ? (m_highlight + 1) % count
                                         : (m_highlight + count - 1) % count;
            Paint();
        } else if ((key == XK_Return || key == XK_KP_Enter) && m_highlight >= 0) {
            const int command = m_items[static_cast<size_t>(m_highlight)].command;
            Close();
            return command;
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

void TrayMenu::Paint() {
    const int height = m_itemHeight * static_cast<int>(m_items.size()) + 2;
    cairo_surface_t* surface = nullptr;
    cairo_t* dc = PaintContext(m_display, m_window, m_width, height, surface);
    cairo_set_source_rgb(dc, 0.97, 0.97, 0.97);
    cairo_paint(dc);
    cairo_set_source_rgb(dc, 0.55, 0.55, 0.55);
    cairo_rectangle(dc, 0.5, 0.5, m_width - 1, height - 1);
    cairo_set_line_width(dc, 1);
    cairo_stroke(dc);
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Same row geometry as ItemAt: row i starts at 1 + i*m_itemHeight.
        const int top = 1 + static_cast<int>(i) * m_itemHeight;
        if (static_cast<int>(i) == m_highlight) {
            cairo_set_source_rgb(dc, 0.20, 0.40, 0.75);
            cairo_rectangle(dc, 1, top, m_width - 2, m_itemHeight);
            cairo_fill(dc);
            cairo_set_source_rgb(dc, 1, 1, 1);
        } else {
            cairo_set_source_rgb(dc, 0, 0, 0);
        }
        // The text is indented by 3*kPadding, leaving the same room to the right of the widest
        // text.
        cairo_move_to(dc, 3 * kPadding, top + kPadding);
        PangoLayout* layout = Layout(dc, m_items[i].text);
        pango_cairo_show_layout(dc, layout);
        g_object_unref(layout);
    }
    EndPaint(m_display, dc, surface);
}

} // namespace quarrow
