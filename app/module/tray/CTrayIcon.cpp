/*
 * Implements CTrayIcon over a private Xlib connection that is served by one worker thread. Impl's
 * constructor interns the tray atoms, grabs the hot key and docks into the current tray, if there
 * is one. Start then runs Run, which handles X events, runs the commands queued by Post, and
 * sleeps in poll on the X socket and a self-pipe until an event, a wake-up or the tip's deadline.
 * While the thread runs, the public methods on the owner's side only queue lambdas, except
 * IsInstalled, which reads an atomic. Destruction stops and joins the thread before it closes the
 * windows and the display.
 */
#include "app/module/tray/CTrayIcon.h"

#include "app/module/tray/BalloonNotifier.h"
#include "app/module/tray/TrayPopups.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-xlib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quarrow {
namespace {

// Values from the system-tray and XEmbed specifications: opcode 0 asks the tray to dock a window,
// and flag 1 in _XEMBED_INFO asks the embedder to map it.
constexpr long kRequestDock = 0;
constexpr long kXembedMapped = 1;
// Compared with X server timestamps, which are in milliseconds.
constexpr int kDoubleClickMs = 400;
constexpr int kTipDelayMs = 600;
// The icon window's size until the tray sends a ConfigureNotify.
constexpr int kDefaultIconSize = 24;

// Xlib's error handler is process-wide. Errors on the tray's connections (a tray that went
// away between two requests, a hot key another program holds) are expected and ignored; the
// others go to the handler that was there before.
std::mutex g_handlerLock;
// Connections whose X errors are swallowed; guarded by g_handlerLock together with
// g_previousHandler.
std::set<Display*> g_trayDisplays;
XErrorHandler g_previousHandler = nullptr;

// Returning 0 discards the error. The previous handler is read under the lock but called after the
// lock is released, so no handler runs while g_handlerLock is held.
int OnXError(Display* display, XErrorEvent* event) {
    XErrorHandler previous = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_handlerLock);
        if (g_trayDisplays.count(display) != 0) {
            return 0;
        }
        previous = g_previousHandler;
    }
    return previous != nullptr ? previous(display, event) : 0;
}

// The first registration installs OnXError and saves whatever handler was there; later calls only
// add or remove the display.
void RegisterTrayDisplay(Display* display, bool add) {
    std::lock_guard<std::mutex> guard(g_handlerLock);
    static std::once_flag installed;
    std::call_once(installed, [] { g_previousHandler = XSetErrorHandler(OnXError); });
    if (add) {
        g_trayDisplays.insert(display);
    } else {
        g_trayDisplays.erase(display);
    }
}

using Clock = std::chrono::steady_clock;

// Converts the menu entries to TrayMenu's item type, keeping their order.
std::vector<TrayMenu::Item> MenuItems(const std::vector<CTrayIcon::MenuItem>& menu) {
    std::vector<TrayMenu::Item> items;
    for (const CTrayIcon::MenuItem& item : menu) {
        items.push_back({item.command, item.text});
    }
    return items;
}

} // namespace

class CTrayIcon::Impl {
public:
    Impl(Display* display, const Options& options, Listener* listener)
        : m_display(display), m_listener(listener), m_tip(display),
          m_menu(display, MenuItems(options.menu)), m_tipText(options.tip), m_title(options.tip) {
        // Takes its own reference, so the caller may release its surface as soon as Create
        // returns.
        if (options.icon != nullptr) {
            m_icon = cairo_surface_reference(options.icon);
        }
        const int screen = DefaultScreen(display);
        m_root = RootWindow(display, screen);
        // One selection per screen; screen 0 gives "_NET_SYSTEM_TRAY_S0".
        const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        m_selection = XInternAtom(display, selection.c_str(), False);
        m_opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
        m_manager = XInternAtom(display, "MANAGER", False);
        m_visualAtom = XInternAtom(display, "_NET_SYSTEM_TRAY_VISUAL", False);
        m_xembedInfo = XInternAtom(display, "_XEMBED_INFO", False);
        // A tray that starts announces itself with a MANAGER client message sent to the root with
        // StructureNotifyMask; selecting that mask is what delivers it to Handle, which then docks
        // again.
        XSelectInput(display, m_root, StructureNotifyMask);
        GrabHotKey();
        Dock();
    }

    // Stop comes first, so the worker no longer uses the display. XSync sends the destroy requests
    // and collects their errors while the display is still registered, so errors about a tray that
    // already went are swallowed. The pipe is closed only after the thread that reads it has
    // ended.
    ~Impl() {
        Stop();
        m_menu.Close();
        m_tip.Hide();
        if (m_window != 0) {
            XDestroyWindow(m_display, m_window);
        }
        if (m_icon != nullptr) {
            cairo_surface_destroy(m_icon);
        }
        XSync(m_display, False);
        RegisterTrayDisplay(m_display, false);
        XCloseDisplay(m_display);
        for (const int fd : m_wake) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    bool Start() {
        // Non-blocking ends: Wake never blocks on a full pipe, and the drain loop in Run stops
        // when the pipe is empty. If the pipe fails, no thread starts and Create returns null.
        if (pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) {
            return false;
        }
        m_thread = std::thread([this] { Run(m_wake[0]); });
        return true;
    }

    // Runs `command` on the icon's thread.
    void Post(std::function<void()> command) {
        {
            // Commands run on the worker in the order they were posted; Wake makes sure a sleeping
            // poll sees them.
            std::lock_guard<std::mutex> guard(m_commandLock);
            m_commands.push_back(std::move(command));
        }
        Wake();
    }

    // Atomic because the owner's thread reads it while the worker writes it in SetInstalled.
    bool Installed() const { return m_installed.load(); }

    // Called through Post, on the icon's thread.
    void SetTip(const std::string& text) {
        // Kept for the next tip; a tip that is showing now is rebuilt with the new text at the
        // current pointer position.
        m_tipText = text;
        if (m_tip.Visible()) {
            ShowTip();
        }
    }
    // m_title is the tip given at creation, so later SetTip calls do not change the balloon's
    // title.
    void ShowBalloon(const std::string& text) { m_balloons.Show(m_title, text); }
    void ShowMenu() {
        // Clears the tip and any pending tip so none pops up over the menu; the menu opens at the
        // pointer in root coordinates.
        m_tip.Hide();
        m_tipDue.reset();
        int x = 0;
        int y = 0;
        Pointer(x, y);
        m_menu.Open(x, y);
    }

private:
    void Wake() {
        // One byte is enough, because Run only needs the read end to become readable; when the
        // pipe is full the write fails and the bytes already there wake the loop.
        if (m_wake[1] >= 0) {
            (void)!write(m_wake[1], "w", 1);
        }
    }

    // Does nothing when Start never ran. m_stop is set before the wake-up, so the loop sees it as
    // soon as poll returns.
    void Stop() {
        if (!m_thread.joinable()) {
            return;
        }
        m_stop = true;
        Wake();
        m_thread.join();
    }

    // The thread's loop; ends when a stop was asked for.
    void Run(int wakeFd) {
        const int xfd = ConnectionNumber(m_display);
        while (!m_stop) {
            // XPending flushes output and reads whatever the server sent. All buffered events are
            // handled before sleeping, because poll on the socket does not see events Xlib has
            // already read into its queue.
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                Handle(event);
            }
            // Commands run after the events, and stop is checked right after them, so Stop does
            // not wait for another poll.
            RunCommands();
            if (m_stop) {
                break;
            }
            // -1 makes poll wait with no limit; with a pending tip that is 250 ms away the timeout
            // is 250, and one already due gives 0.
            int timeout = -1;
            if (m_tipDue) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(*m_tipDue - Clock::now())
                        .count();
                timeout = static_cast<int>(std::max<long long>(0, left));
            }
            pollfd fds[2] = {{xfd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
            poll(fds, 2, timeout);
            // The pipe is drained completely so the next poll does not return at once for old
            // wake-ups.
            if ((fds[1].revents & POLLIN) != 0) {
                char drain[64];
                while (read(wakeFd, drain, sizeof(drain)) > 0) {
                }
            }
            // A poll woken early by an event or a command leaves the deadline set, and the next
            // turn of the loop computes a shorter timeout.
            if (m_tipDue && Clock::now() >= *m_tipDue) {
                m_tipDue.reset();
                ShowTip();
            }
        }
    }

    void RunCommands() {
        std::deque<std::function<void()>> commands;
        {
            std::lock_guard<std::mutex> guard(m_commandLock);
            // Swapping under the lock and running outside it lets a command call Post without a
            // deadlock; what it posts runs on a later turn.
            commands.swap(m_commands);
        }
        for (auto& command : commands) {
            command();
        }
        // Sends the requests the commands made before the loop can go to sleep in poll.
        XFlush(m_display);
    }

    void Pointer(int& x, int& y) {
        Window rootReturn = 0;
        Window child = 0;
        int winX = 0;
        int winY = 0;
        unsigned mask = 0;
        // Gives the pointer's root coordinates; the other outputs are not used.
        XQueryPointer(m_display, m_root, &rootReturn, &child, &x, &y, &winX, &winY, &mask);
    }

    void GrabHotKey() {
        const KeyCode down = XKeysymToKeycode(m_display, XK_Down);
        // If no key produces Down, nothing is grabbed and m_hotKey stays 0.
        if (down == 0) {
            return;
        }
        m_hotKey = down;
        // With and without Caps Lock and Num Lock.
        for (const unsigned locks :
             {0u, unsigned{LockMask}, unsigned{Mod2Mask}, unsigned{LockMask | Mod2Mask}}) {
            // A passive grab matches the exact modifier state, hence one grab for each lock
            // combination. A grab that another program holds produces an X error, which OnXError
            // swallows.
            XGrabKey(m_display, down, ControlMask | Mod1Mask | locks, m_root, True, GrabModeAsync,
                     GrabModeAsync);
        }
    }

    // Asks the tray that owns the selection, if any, to take the icon.
    void Dock() {
        // Grabbing the server between reading the owner and selecting its StructureNotify means a
        // tray that exits afterwards still sends the DestroyNotify that Handle waits for.
        XGrabServer(m_display);
        m_trayWindow = XGetSelectionOwner(m_display, m_selection);
        if (m_trayWindow != 0) {
            XSelectInput(m_display, m_trayWindow, StructureNotifyMask);
        }
        XUngrabServer(m_display);
        XFlush(m_display);
        if (m_trayWindow == 0) {
            return;
        }
        // Each dock builds a fresh icon window; CreateIconWindow destroys the previous one.
        CreateIconWindow();
        XClientMessageEvent message{};
        message.type = ClientMessage;
        message.window = m_trayWindow;
        message.message_type = m_opcode;
        message.format = 32;
        // The dock request: l[0] is the time, l[1] the opcode and l[2] the window to embed.
        message.data.l[0] = CurrentTime;
        message.data.l[1] = kRequestDock;
        message.data.l[2] = static_cast<long>(m_window);
        XSendEvent(m_display, m_trayWindow, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&message));
        XFlush(m_display);
    }

    void CreateIconWindow() {
        if (m_window != 0) {
            XDestroyWindow(m_display, m_window);
            m_window = 0;
        }
        const int screen = DefaultScreen(m_display);
        Visual* visual = DefaultVisual(m_display, screen);
        int depth = DefaultDepth(m_display, screen);
        XSetWindowAttributes attributes{};
        unsigned long mask = CWEventMask;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                                EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
        // A tray that composites names a visual with alpha for its icons.
        if (const VisualID id = TrayVisual()) {
            XVisualInfo wanted{};
            wanted.visualid = id;
            int count = 0;
            if (XVisualInfo* info = XGetVisualInfo(m_display, VisualIDMask, &wanted, &count)) {
                visual = info->visual;
                depth = info->depth;
                XFree(info);
            }
        }
        m_argb = depth == 32;
        if (m_argb) {
            attributes.colormap = XCreateColormap(m_display, m_root, visual, AllocNone);
            attributes.background_pixel = 0;
            attributes.border_pixel = 0;
            mask |= CWColormap | CWBackPixel | CWBorderPixel;
        } else {
            attributes.background_pixmap = ParentRelative;
            mask |= CWBackPixmap;
        }
        m_visual = visual;
        m_window = XCreateWindow(m_display, m_root, 0, 0, kDefaultIconSize, kDefaultIconSize, 0,
                                 depth, InputOutput, visual, mask, &attributes);
        m_width = kDefaultIconSize;
        m_height = kDefaultIconSize;
        // _XEMBED_INFO holds the protocol version 0 and the mapped flag.
        const long info[2] = {0, kXembedMapped};
        XChangeProperty(m_display, m_window, m_xembedInfo, m_xembedInfo, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(info), 2);
        XStoreName(m_display, m_window, "QuarrowEx tray icon");
    }

    // Reads one 32-bit item of _NET_SYSTEM_TRAY_VISUAL; Xlib returns format-32 data as longs,
    // hence the unsigned long read. It gives 0 when the property is absent or has another shape,
    // and CreateIconWindow takes 0 as no visual.
    VisualID TrayVisual() {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        VisualID id = 0;
        if (XGetWindowProperty(m_display, m_trayWindow, m_visualAtom, 0, 1, False, XA_VISUALID,
                               &type, &format, &count, &after, &data) == Success &&
            data != nullptr && count == 1 && format == 32) {
            id = static_cast<VisualID>(*reinterpret_cast<unsigned long*>(data));
        }
        if (data != nullptr) {
            XFree(data);
        }
        return id;
    }

    void Paint() {
        if (m_window == 0 || m_icon == nullptr) {
            return;
        }
        cairo_surface_t* surface =
            cairo_xlib_surface_create(m_display, m_window, m_visual, m_width, m_height);
        cairo_t* dc = cairo_create(surface);
        // An ARGB window is cleared to transparent by cairo; the other kind gets its
        // ParentRelative background back from XClearWindow.
        if (m_argb) {
            cairo_set_operator(dc, CAIRO_OPERATOR_CLEAR);
            cairo_paint(dc);
            cairo_set_operator(dc, CAIRO_OPERATOR_OVER);
        } else {
            XClearWindow(m_display, m_window);
        }
        // The icon is scaled by its width to the window's smaller side and centred. For a 48-pixel
        // icon in a 24×32 window, side is 24, scale is 0.5 and the offset is (0, 4).
        const int side = std::min(m_width, m_height);
        const double scale =
            static_cast<double>(side) / std::max(1, cairo_image_surface_get_width(m_icon));
        cairo_translate(dc, (m_width - side) / 2.0, (m_height - side) / 2.0);
        cairo_scale(dc, scale, scale);
        cairo_set_source_surface(dc, m_icon, 0, 0);
        cairo_paint(dc);
        cairo_destroy(dc);
        cairo_surface_flush(surface);
        cairo_surface_destroy(surface);
    }

    void ShowTip() {
        int x = 0;
        int y = 0;
        Pointer(x, y);
        m_tip.Show(m_tipText, x, y);
    }

    void SetInstalled(bool installed) {
        // exchange fires only on a change, so repeated reparents into the tray give one Docked.
        if (m_installed.exchange(installed) != installed) {
            Fire(installed ? Event::Docked : Event::Undocked);
        }
    }

    void Fire(Event event) {
        if (m_listener != nullptr) {
            m_listener->OnTrayIconEvent(event);
        }
    }

    void Handle(const XEvent& event) {
        // While the menu is open it sees each event first; anything except Expose, ClientMessage
        // and DestroyNotify stops there, so the icon and tip repaints and the tray changes are
        // still handled.
        if (m_menu.IsOpen()) {
            if (const int command = m_menu.Handle(event)) {
                m_listener->OnTrayMenuCommand(command);
            }
            if (event.type != Expose && event.type != ClientMessage &&
                event.type != DestroyNotify) {
                return;
            }
        }
        switch (event.type) {
        case ClientMessage:
            // A tray came up: dock into it.
            if (event.xclient.window == m_root && event.xclient.message_type == m_manager &&
                static_cast<Atom>(event.xclient.data.l[1]) == m_selection) {
                Dock();
            }
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == m_trayWindow && m_trayWindow != 0) {
                // The tray went away; the next one that comes up gets the icon again.
                m_trayWindow = 0;
                SetInstalled(false);
            } else if (event.xdestroywindow.window == m_window) {
                // The icon window is gone, so Paint and the clicks stop until the next Dock
                // creates a new one.
                m_window = 0;
                SetInstalled(false);
            }
            break;
        case ReparentNotify:
            if (event.xreparent.window == m_window) {
                // The icon counts as installed while its parent is not the root; being reparented
                // back to the root undocks it.
                SetInstalled(event.xreparent.parent != m_root);
            }
            break;
        case ConfigureNotify:
            if (event.xconfigure.window == m_window) {
                m_width = event.xconfigure.width;
                m_height = event.xconfigure.height;
                Paint();
            }
            break;
        case Expose:
            // count 0 marks the last Expose of a series, so the icon is painted once for each
            // series.
            if (event.xexpose.window == m_window && event.xexpose.count == 0) {
                Paint();
            } else if (m_tip.Owns(event.xexpose.window)) {
                m_tip.Paint();
            }
            break;
        case EnterNotify:
            if (event.xcrossing.window == m_window) {
                // The tip appears kTipDelayMs after the pointer enters, unless a leave, a press or
                // the menu clears the deadline first; Run turns it into its poll timeout.
                m_tipDue = Clock::now() + std::chrono::milliseconds(kTipDelayMs);
            }
            break;
        case LeaveNotify:
            if (event.xcrossing.window == m_window) {
                m_tipDue.reset();
                m_tip.Hide();
            }
            break;
        case ButtonPress:
            if (event.xbutton.window == m_window) {
                OnPress(event.xbutton);
            }
            break;
        case ButtonRelease:
            if (event.xbutton.window == m_window) {
                if (event.xbutton.button == Button1) {
                    Fire(Event::LButtonUp);
                } else if (event.xbutton.button == Button3) {
                    Fire(Event::RButtonUp);
                }
            }
            break;
        case KeyPress:
            // The key was grabbed on the root window, so the check is on the keycode and on both
            // modifiers, whatever the lock keys are.
            if (event.xkey.keycode == m_hotKey &&
                (event.xkey.state & (ControlMask | Mod1Mask)) == (ControlMask | Mod1Mask)) {
                Fire(Event::HotKey);
            }
            break;
        default:
            break;
        }
    }

    void OnPress(const XButtonEvent& press) {
        // Two presses of the same button within kDoubleClickMs fire a double-click; m_lastButton
        // is then set to 0, so a third quick press starts a new pair. Button1 at 1000 and again at
        // 1300 gives 300 < 400 and fires LButtonDbClick. Single clicks come separately from
        // ButtonRelease, so a double-click also gives two LButtonUp.
        m_tipDue.reset();
        m_tip.Hide();
        if (press.button != Button1 && press.button != Button3) {
            return;
        }
        const bool second = press.button == m_lastButton &&
                            press.time - m_lastPressTime < static_cast<Time>(kDoubleClickMs);
        m_lastButton = second ? 0 : press.button;
        m_lastPressTime = press.time;
        if (second) {
            Fire(press.button == Button1 ? Event::LButtonDbClick : Event::RButtonDbClick);
        }
    }

    Display* m_display;
    Listener* m_listener;
    TrayTip m_tip;
    TrayMenu m_menu;
    BalloonNotifier m_balloons;
    std::string m_tipText;
    std::string m_title;
    cairo_surface_t* m_icon = nullptr;
    Window m_root = 0;
    Window m_trayWindow = 0;
    Window m_window = 0;
    Visual* m_visual = nullptr;
    bool m_argb = false;
    int m_width = 0;
    int m_height = 0;
    Atom m_selection = None;
    Atom m_opcode = None;
    Atom m_manager = None;
    Atom m_visualAtom = None;
    Atom m_xembedInfo = None;
    KeyCode m_hotKey = 0;
    unsigned m_lastButton = 0;
    Time m_lastPressTime = 0;
    // Deadline for showing the tip; empty when no tip is pending.
    std::optional<Clock::time_point> m_tipDue;
    std::atomic<bool> m_installed{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_commandLock;
    std::deque<std::function<void()>> m_commands;
    // [0] is the read end that Run polls and [1] the write end used by Wake; both are -1 until
    // Start.
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

// ---- the owner's side ---------------------------------------------------------------------------

std::unique_ptr<CTrayIcon> CTrayIcon::Create(const Options& options, Listener* listener) {
    // Empty means null, which makes XOpenDisplay use $DISPLAY.
    const char* name = options.display.empty() ? nullptr : options.display.c_str();
    Display* display = XOpenDisplay(name);
    if (display == nullptr) {
        return nullptr;
    }
    // Registered before Impl is built, so errors from its key grab and dock requests are already
    // swallowed.
    RegisterTrayDisplay(display, true);
    auto impl = std::make_unique<Impl>(display, options, listener);
    if (!impl->Start()) {
        return nullptr;
    }
    return std::unique_ptr<CTrayIcon>(new CTrayIcon(std::move(impl)));
}

CTrayIcon::CTrayIcon(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CTrayIcon::~CTrayIcon() = default;

bool CTrayIcon::IsInstalled() const {
    return m_impl->Installed();
}

void CTrayIcon::SetTip(const std::string& text) {
    Impl* impl = m_impl.get();
    // The lambda copies the text and holds the raw Impl pointer, which m_impl owns until
    // destruction joins the thread; commands still queued when the thread stops are not run.
    impl->Post([impl, text] { impl->SetTip(text); });
}

void CTrayIcon::ShowBalloon(const std::string& text) {
    Impl* impl = m_impl.get();
    impl->Post([impl, text] { impl->ShowBalloon(text); });
}

void CTrayIcon::ShowMenu() {
    Impl* impl = m_impl.get();
    impl->Post([impl] { impl->ShowMenu(); });
}

} // namespace quarrow
