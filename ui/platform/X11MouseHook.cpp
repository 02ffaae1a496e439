/*
 * Reports left and right mouse button presses and releases anywhere on the screen to one installed
 * IMouseHook, through XInput 2 raw button events selected on the root window. The constructor
 * probes the extension and keeps its major opcode, or -1 when the server has no XInput 2.1 or
 * later, which makes Install refuse. Install and Remove change the root selection only when going
 * from no hook to a hook and back, and the destructor removes it. The event loop must pass events
 * to HandleEvent, which claims every event of the extension.
 */
#include "ui/platform/X11MouseHook.h"

#include <X11/extensions/XInput2.h>

namespace BrimbleUI::ws {

X11MouseHook::X11MouseHook(X11Display& display) : m_display(display) {
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2; // raw events reach root listeners during grabs only from 2.1 on
    // XIQueryVersion sends the version this code speaks and gets back the server's; only when all
    // three checks pass is the opcode from XQueryExtension kept.
    if (XQueryExtension(display.Dpy(), "XInputExtension", &m_opcode, &event, &error) &&
        XIQueryVersion(display.Dpy(), &major, &minor) == Success &&
        (major > 2 || (major == 2 && minor >= 1))) {
        return;
    }
    m_opcode = -1;
}

X11MouseHook::~X11MouseHook() {
    Remove();
}

void X11MouseHook::Select(bool on) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
    }
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(m_display.Dpy(), m_display.Root(), &mask, 1);
    // In effect when we return: a click right after installing is seen.
    XSync(m_display.Dpy(), False);
}

bool X11MouseHook::Install(IMouseHook* hook) {
    if (m_opcode < 0 || !hook) {
        return false;
    }
    // A second Install only replaces the target, since the root selection is already in place.
    if (!m_hook) {
        Select(true);
    }
    m_hook = hook;
    return true;
}

void X11MouseHook::Remove() {
    if (m_hook) {
        Select(false);
        m_hook = nullptr;
    }
}

bool X11MouseHook::HandleEvent(XEvent& event) {
    if (event.type != GenericEvent || event.xcookie.extension != m_opcode) {
        return false;
    }
    if (!XGetEventData(m_display.Dpy(), &event.xcookie)) {
        // An event whose data cannot be fetched is still claimed, so no other handler sees it.
        return true;
    }
    const int type = event.xcookie.evtype;
    const int button = static_cast<const XIRawEvent*>(event.xcookie.data)->detail;
    XFreeEventData(m_display.Dpy(), &event.xcookie);
    // Buttons other than 1 and 3 are dropped after the data is freed, so every path frees it once.
    if (!m_hook || (type != XI_RawButtonPress && type != XI_RawButtonRelease) ||
        (button != Button1 && button != Button3)) {
        return true;
    }
    const bool press = type == XI_RawButtonPress;
    const uint32_t message = button == Button1 ? (press ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                                               : (press ? WM_RBUTTONDOWN : WM_RBUTTONUP);
    // Raw events carry no position: ask where the pointer is now.
    ::Window root;
    ::Window child;
    int rootX = 0;
    int rootY = 0;
    int winX;
    int winY;
    unsigned int mask;
    XQueryPointer(m_display.Dpy(), m_display.Root(), &root, &child, &rootX, &rootY, &winX, &winY,
                  &mask);
    m_hook->OnGlobalMouseButton(message, POINT{rootX, rootY});
    return true;
}

} // namespace BrimbleUI::ws
