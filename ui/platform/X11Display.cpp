/*
 * Opens one X connection per display object with a 32-bit TrueColor visual and its colormap,
 * interns a fixed atom table in one request, and reads screen, window manager and compositor facts
 * from root properties and selection owners. Protocol errors reach one process-wide handler. It
 * gives each error to the innermost matching X11ErrorTrap of the calling thread, passes errors of
 * other connections to the handler it replaced, and logs the rest. Traps form a per-thread stack
 * through m_outer and must end in reverse order of creation.
 */
#include "ui/platform/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <iterator>
#include <mutex>
#include <set>
#include <vector>

namespace BrimbleUI::ws {

int HandleXError(::Display* display, XErrorEvent* event);

namespace {

// Innermost live trap of this thread; older traps hang off m_outer.
thread_local X11ErrorTrap* t_trap = nullptr;

struct ErrorHandlerState {
    std::mutex mutex;
    std::set<::Display*> ours;
    XErrorHandler previous = nullptr;
};

ErrorHandlerState& HandlerState() {
    // Allocated once and never destroyed, so the handler can still use it while statics are torn
    // down at exit.
    static auto* state = new ErrorHandlerState;
    return *state;
}

// Tells whether the display was opened here and returns the handler that was in place before ours.
XErrorHandler PreviousHandler(::Display* display, bool& ours) {
    ErrorHandlerState& state = HandlerState();
    std::lock_guard<std::mutex> lock(state.mutex);
    ours = state.ours.count(display) != 0;
    return state.previous;
}

void RegisterDisplay(::Display* display, bool add) {
    ErrorHandlerState& state = HandlerState();
    std::lock_guard<std::mutex> lock(state.mutex);
    static std::once_flag installed;
    // The handler is installed on the first registration, and the one it replaces is kept for
    // chaining.
    std::call_once(installed, [&] { state.previous = XSetErrorHandler(HandleXError); });
    if (add) {
        state.ours.insert(display);
    } else {
        state.ours.erase(display);
    }
}

// Reads a 32-bit property of a window as longs (Xlib's format-32 representation).
std::vector<long> LongProperty(::Display* display, ::Window window, Atom property, Atom type) {
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    X11ErrorTrap trap(display);
    // The trap turns an error on a vanished window into an empty result. Only data of the asked
    // type in format 32 are kept, at most 1024 items.
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType,
                           &actualFormat, &count, &after, &data) == Success &&
        data && actualType == type && actualFormat == 32) {
        const auto* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data) {
        XFree(data);
    }
    trap.Sync();
    return values;
}

// Names in AtomId order. The nullptr entries are per-screen names that Open fills in. The
// static_assert checks only the count, not the order.
constexpr const char* kAtomNames[] = {
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_STATE",
    nullptr, // WM_Sn, per screen
    "_NET_WM_PING",
    "_NET_WM_NAME",
    "UTF8_STRING",
    "_NET_WM_ICON",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_STATE",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_STATE_SKIP_PAGER",
    "_NET_WM_MOVERESIZE",
    "_NET_ACTIVE_WINDOW",
    "_NET_SUPPORTED",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_WORKAREA",
    nullptr, // _NET_WM_CM_Sn, per screen
    "_MOTIF_WM_HINTS",
    "CLIPBOARD",
    "TARGETS",
    "MULTIPLE",
    "INCR",
    "TEXT",
    "TIMESTAMP",
    "text/plain;charset=utf-8",
    "text/plain",
    "BRIMBLE_SELECTION",
};
static_assert(std::size(kAtomNames) == static_cast<size_t>(AtomId::Count));

} // namespace

int HandleXError(::Display* display, XErrorEvent* event) {
    for (X11ErrorTrap* trap = t_trap; trap; trap = trap->m_outer) {
        // Only requests issued after the trap began count. The first error is kept and later ones
        // are ignored.
        if (trap->m_display == display && event->serial >= trap->m_firstSerial) {
            if (trap->m_error == 0) {
                trap->m_error = event->error_code;
            }
            return 0;
        }
    }
    bool ours = false;
    const XErrorHandler previous = PreviousHandler(display, ours);
    // Errors of connections opened elsewhere go to the previous handler. Errors on our
    // connections, or when there is no previous handler, are logged and do not end the process.
    if (!ours && previous) {
        return previous(display, event);
    }
    std::fprintf(stderr, "BrimbleUI: X error %d on request %d.%d\n", event->error_code,
                 event->request_code, event->minor_code);
    return 0;
}

X11ErrorTrap::X11ErrorTrap(::Display* display)
    : m_display(display), m_firstSerial(NextRequest(display)), m_outer(t_trap) {
    t_trap = this;
}

X11ErrorTrap::~X11ErrorTrap() {
    // Syncing first collects errors of requests still in flight before the trap leaves the stack.
    Sync();
    t_trap = m_outer;
}

int X11ErrorTrap::Sync() {
    XSync(m_display, False);
    return m_error;
}

std::unique_ptr<X11Display> X11Display::Open(const char* name) {
    // Must precede every other Xlib call in the process for Xlib to be usable from several
    // threads.
    XInitThreads();
    ::Display* display = XOpenDisplay(name);
    if (!display) {
        return nullptr;
    }
    std::unique_ptr<X11Display> self(new X11Display);
    self->m_display = display;
    RegisterDisplay(display, true);
    self->m_screen = DefaultScreen(display);
    self->m_root = RootWindow(display, self->m_screen);
    XVisualInfo info;
    if (!XMatchVisualInfo(display, self->m_screen, 32, TrueColor, &info)) {
        // The connection is already registered; destroying self unregisters and closes it, and the
        // colormap, still zero, is skipped.
        return nullptr;
    }
    self->m_visual = info.visual;
    self->m_colormap = XCreateColormap(display, self->m_root, self->m_visual, AllocNone);

    // Per-screen selection names: screen 0 gives WM_S0 and _NET_WM_CM_S0.
    const std::string wmSelection = "WM_S" + std::to_string(self->m_screen);
    const std::string cmSelection = "_NET_WM_CM_S" + std::to_string(self->m_screen);
    std::vector<char*> names;
    for (size_t i = 0; i < std::size(kAtomNames); ++i) {
        const char* atomName = kAtomNames[i];
        if (i == static_cast<size_t>(AtomId::WM_S0)) {
            atomName = wmSelection.c_str();
        } else if (i == static_cast<size_t>(AtomId::NET_WM_CM_S0)) {
            atomName = cmSelection.c_str();
        }
        names.push_back(const_cast<char*>(atomName));
    }
    // One round trip interns every atom, creating missing ones, into m_atoms indexed by AtomId.
    XInternAtoms(display, names.data(), static_cast<int>(names.size()), False, self->m_atoms);
    return self;
}

X11Display::~X11Display() {
    if (m_colormap) {
        XFreeColormap(m_display, m_colormap);
    }
    RegisterDisplay(m_display, false);
    XCloseDisplay(m_display);
}

Atom X11Display::Intern(const std::string& name) const {
    return XInternAtom(m_display, name.c_str(), False);
}

RECT X11Display::ScreenRect() const {
    return RECT{0, 0, DisplayWidth(m_display, m_screen), DisplayHeight(m_display, m_screen)};
}

RECT X11Display::WorkArea() const {
    if (HasWindowManager()) {
        const auto area = LongProperty(m_display, m_root, Get(AtomId::NET_WORKAREA), XA_CARDINAL);
        // _NET_WORKAREA holds x, y, width and height per desktop, and the first desktop's values
        // are used: {0, 30, 1920, 1050} gives 0,30 to 1920,1080. Missing or empty values fall back
        // to the whole screen.
        if (area.size() >= 4 && area[2] > 0 && area[3] > 0) {
            return RECT{static_cast<int32_t>(area[0]), static_cast<int32_t>(area[1]),
                        static_cast<int32_t>(area[0] + area[2]),
                        static_cast<int32_t>(area[1] + area[3])};
        }
    }
    return ScreenRect();
}

bool X11Display::HasWindowManager() const {
    if (XGetSelectionOwner(m_display, Get(AtomId::WM_S0)) != None) {
        return true;
    }
    const auto check =
        LongProperty(m_display, m_root, Get(AtomId::NET_SUPPORTING_WM_CHECK), XA_WINDOW);
    if (check.empty()) {
        return false;
    }
    // A stale property left by a window manager that has gone names a window that is gone too.
    const auto self = LongProperty(m_display, static_cast<::Window>(check[0]),
                                   Get(AtomId::NET_SUPPORTING_WM_CHECK), XA_WINDOW);
    // A live manager's check window names itself in the same property.
    return !self.empty() && self[0] == check[0];
}

bool X11Display::WindowManagerSupports(Atom hint) const {
    if (!HasWindowManager()) {
        return false;
    }
    for (long atom : LongProperty(m_display, m_root, Get(AtomId::NET_SUPPORTED), XA_ATOM)) {
        if (static_cast<Atom>(atom) == hint) {
            return true;
        }
    }
    return false;
}

bool X11Display::HasCompositor() const {
    return XGetSelectionOwner(m_display, Get(AtomId::NET_WM_CM_S0)) != None;
}

} // namespace BrimbleUI::ws
