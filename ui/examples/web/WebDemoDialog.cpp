/*
 * Hosts a page view in a skinned dialog and answers the page's calls. On UIM_INITIALIZED the
 * "Page" child is given this object as its callback, the two call ids with their names, an allowed
 * origin and a local folder, and is then sent to that folder's index.html. Invoke answers
 * GetGreeting with a JSON object and copies SetStatus text to stdout and to the "Status" child.
 * When a screenshot is asked for, a timer ends in TakeScreenshot. The timer is set long at start
 * and reset short on each status. TakeScreenshot grabs the screen under the window and closes the
 * dialog.
 */
#include "WebDemoDialog.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <cstdio>

namespace brimblewebdemo {

using namespace BrimbleUI;

namespace {

// Ids the page's names are registered under. Invoke switches on them as call.id.
constexpr int kGetGreeting = 100;
constexpr int kSetStatus = 101;
// The picture waits this long for the page to paint what it wrote, and at most this long for
// a page at all (without the helper there is none).
constexpr unsigned kPaintMs = 700;
// Armed at initialization. The first SetStatus replaces it with kPaintMs.
constexpr unsigned kNoPageMs = 15000;

// The demo's texts are ASCII, and so are the paths it is given on its command line.
std::u16string Wide(const std::string& text) {
    // Each byte becomes one char16_t unit, so only ASCII text comes through unchanged.
    return std::u16string(text.begin(), text.end());
}

// What the page sent, for the terminal: the non-ASCII characters become "?".
std::string Narrow(const char16_t* text) {
    std::string narrow;
    for (; text != nullptr && *text != u'\0'; ++text) {
        narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return narrow;
}

// The screen under a rectangle, as the user sees it (the page is another program's window).
bool WriteScreen(const RECT& rect, const std::string& file) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    // Reads from the root window at screen coordinates, so whatever is visible there is captured,
    // including windows lying over the dialog.
    XImage* image = XGetImage(display, DefaultRootWindow(display), rect.left, rect.top,
                              static_cast<unsigned>(RectWidth(rect)),
                              static_cast<unsigned>(RectHeight(rect)), AllPlanes, ZPixmap);
    bool written = false;
    if (image != nullptr) {
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, RectWidth(rect), RectHeight(rect));
        // The surface is flushed before its pixels are written directly, and marked dirty
        // afterwards, so cairo sees the change.
        cairo_surface_flush(surface);
        unsigned char* pixels = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < RectHeight(rect); ++y) {
            // Rows are stride bytes apart, and the stride may exceed width times four.
            auto* row = reinterpret_cast<std::uint32_t*>(pixels + y * stride);
            for (int x = 0; x < RectWidth(rect); ++x) {
                // The low 24 bits of the display's pixel value are stored as the RGB24 pixel. That
                // format leaves the top byte unused.
                row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
            }
        }
        cairo_surface_mark_dirty(surface);
        written = cairo_surface_write_to_png(surface, file.c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return written;
}

} // namespace

CWebDemoDialog::CWebDemoDialog(std::string pages, std::string screenshot)
    : m_pages(std::move(pages)), m_screenshot(std::move(screenshot)) {}

LRESULT CWebDemoDialog::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                       int& handled) {
    switch (message) {
    case UIM_INITIALIZED:
        OnInitialized();
        handled = 1;
        return 0;
    case UIM_TIMER:
        // Only the screenshot timer is taken here. Other timers go on to CDialog.
        if (wParam == m_screenshotTimer) {
            handled = 1;
            TakeScreenshot();
            return 0;
        }
        break;
    case UIM_HITTEST:
        // Every spot that no control covers drags the window.
        handled = 1;
        // A point over a child is client area. Any other point answers HTCAPTION, so it is handled
        // like a title bar.
        return InChildWnd(POINT{LParamX(lParam), LParamY(lParam)}) != 0 ? HTCLIENT : HTCAPTION;
    case WM_COMMAND:
        // The notice is printed, and the message still goes on to CDialog.
        if (wParam == UIBN_UNAVAILABLE) {
            std::fprintf(stderr, "brimble-web-demo: no page view; the node's background "
                                 "stands in\n");
        }
        break;
    default:
        break;
    }
    return CDialog::ProcessMessage(message, wParam, lParam, handled);
}

void CWebDemoDialog::OnInitialized() {
    // Without a "Page" child nothing below runs, the screenshot timer included.
    IWindow* page = GetChild(u"Page");
    if (page == nullptr) {
        return;
    }
    // The callback, the names and the allowed origin are all set before navigation, so they are in
    // place when the page loads.
    page->SendMessageW(UIM_BROWSER_SETCALLBACK,
                       reinterpret_cast<WPARAM>(static_cast<IBrowserCallback*>(this)), 0);
    page->SendMessageW(UIM_BROWSER_REGISTERNAME, kGetGreeting,
                       reinterpret_cast<LPARAM>(u"GetGreeting"));
    page->SendMessageW(UIM_BROWSER_REGISTERNAME, kSetStatus,
                       reinterpret_cast<LPARAM>(u"SetStatus"));
    // Only pages of the page folder may call the program.
    page->SendMessageW(UIM_BROWSER_COMMAND, UIBC_ALLOWORIGIN, reinterpret_cast<LPARAM>(u"file://"));
    const std::u16string folder = Wide(m_pages);
    page->SendMessageW(UIM_BROWSER_COMMAND, UIBC_SETLOCALFOLDER,
                       reinterpret_cast<LPARAM>(folder.c_str()));
    const std::u16string index = u"file://" + folder + u"/index.html";
    page->SendMessageW(UIM_BROWSER_COMMAND, UIBC_NAVIGATE, reinterpret_cast<LPARAM>(index.c_str()));
    if (!m_screenshot.empty()) {
        m_screenshotTimer = SetTimer(kNoPageMs);
    }
}

int CWebDemoDialog::Invoke(void* /*data*/, const BrowserCall& call, IBrowserResult& result) {
    switch (call.id) {
    case kGetGreeting: {
        // Counts every GetGreeting, so the answer's "calls" is 1 on the first call and 2 on the
        // second.
        ++m_greetings;
        const std::string answer = R"({"greeting":"Hello, page!","program":"brimble-web-demo",)"
                                   R"("calls":)" +
                                   std::to_string(m_greetings) + "}";
        // The JSON text is passed as an Object value rather than as a string.
        result.Set(BrowserValueType::Object, Wide(answer).c_str());
        return 1;
    }
    case kSetStatus:
        // A missing or non-string argument returns 0 and leaves the result unset.
        if (call.argCount < 1 || call.args[0].type != BrowserValueType::String) {
            return 0;
        }
        std::printf("status: %s\n", Narrow(call.args[0].text).c_str());
        std::fflush(stdout);
        if (IWindow* status = GetChild(u"Status")) {
            status->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(call.args[0].text));
            status->InvalidateRect(nullptr);
        }
        if (!m_screenshot.empty()) {
            // Each status restarts the short wait, so the picture is taken kPaintMs after the last
            // status. That gives the page time to paint it.
            KillTimer(m_screenshotTimer);
            m_screenshotTimer = SetTimer(kPaintMs);
        }
        result.Set(BrowserValueType::Boolean, u"true");
        return 1;
    default:
        return 0;
    }
}

void CWebDemoDialog::TakeScreenshot() {
    // Stopped first, so the timer cannot fire again while the dialog closes.
    KillTimer(m_screenshotTimer);
    RECT window{};
    GetWindowRect(&window);
    // The whole window rectangle in screen coordinates, so the page drawn by the other program is
    // included.
    if (!WriteScreen(window, m_screenshot)) {
        std::fprintf(stderr, "brimble-web-demo: cannot write %s\n", m_screenshot.c_str());
        m_exitCode = 1;
    }
    // Closes whether or not the file was written. m_exitCode carries the outcome to main.
    OnClose();
}

} // namespace brimblewebdemo
