/*
 * Grabs key combinations on the root window and keeps the registered ones in m_keys. Each
 * combination is grabbed four times, once for each state of Caps Lock and Num Lock. Match maps a
 * key event back to its entry by comparing only Shift, Control and Mod1.
 */
#include "ui/platform/X11HotKeys.h"

#include "ui/platform/KeyMap.h"
#include "ui/platform/SystemMessages.h"

#include <algorithm>

namespace BrimbleUI::ws {
namespace {

// Caps Lock and Num Lock (Mod2 on every common layout) must not stop a hot key.
constexpr unsigned int kIgnoredLocks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned int kRelevant = ShiftMask | ControlMask | Mod1Mask;

// MOD_CONTROL | MOD_SHIFT gives ControlMask | ShiftMask, and MOD_ALT gives Mod1Mask.
unsigned int XModifiers(uint32_t modifiers) {
    unsigned int x = 0;
    x |= (modifiers & MOD_ALT) ? Mod1Mask : 0;
    x |= (modifiers & MOD_CONTROL) ? ControlMask : 0;
    x |= (modifiers & MOD_SHIFT) ? ShiftMask : 0;
    return x;
}

} // namespace

X11HotKeys::X11HotKeys(X11Display& display) : m_display(display) {}

X11HotKeys::~X11HotKeys() {
    for (const HotKey& key : m_keys) {
        Ungrab(key);
    }
}

void X11HotKeys::Ungrab(const HotKey& key) {
    for (unsigned int locks : kIgnoredLocks) {
        XUngrabKey(m_display.Dpy(), key.keycode, key.xModifiers | locks, m_display.Root());
    }
}

bool X11HotKeys::Register(WindowId window, int id, uint32_t modifiers, uint32_t virtualKey) {
    const unsigned long keysym = KeysymFromVirtualKey(virtualKey);
    // Keycode 0 means the virtual key has no keysym or no key on the current keyboard map.
    const KeyCode keycode = keysym ? XKeysymToKeycode(m_display.Dpy(), keysym) : 0;
    HotKey key{window, id, modifiers, virtualKey, keycode, XModifiers(modifiers)};
    const bool taken = std::any_of(m_keys.begin(), m_keys.end(), [&](const HotKey& k) {
        return (k.window == window && k.id == id) ||
               (k.keycode == key.keycode && k.xModifiers == key.xModifiers);
    });
    if (!keycode || taken) {
        return false;
    }
    // A failed grab shows up only after Sync; the grabs that did succeed are then undone by
    // Ungrab.
    X11ErrorTrap trap(m_display.Dpy());
    for (unsigned int locks : kIgnoredLocks) {
        XGrabKey(m_display.Dpy(), keycode, key.xModifiers | locks, m_display.Root(), False,
                 GrabModeAsync, GrabModeAsync);
    }
    if (trap.Sync() != 0) { // BadAccess: another client has it
        Ungrab(key);
        return false;
    }
    m_keys.push_back(key);
    return true;
}

bool X11HotKeys::Unregister(WindowId window, int id) {
    const auto it = std::find_if(m_keys.begin(), m_keys.end(),
                                 [&](const HotKey& k) { return k.window == window && k.id == id; });
    if (it == m_keys.end()) {
        return false;
    }
    Ungrab(*it);
    m_keys.erase(it);
    return true;
}

void X11HotKeys::UnregisterAll(WindowId window) {
    for (auto it = m_keys.begin(); it != m_keys.end();) {
        if (it->window == window) {
            Ungrab(*it);
            // erase returns the next element, so the loop neither skips nor revisits entries.
            it = m_keys.erase(it);
        } else {
            ++it;
        }
    }
}

std::optional<X11HotKeys::HotKey> X11HotKeys::Match(const XKeyEvent& event) const {
    for (const HotKey& key : m_keys) {
        // Lock bits are masked away, so a press with Caps Lock on still matches. Register keeps
        // combinations unique, so at most one entry matches.
        if (key.keycode == event.keycode && key.xModifiers == (event.state & kRelevant)) {
            return key;
        }
    }
    return std::nullopt;
}

} // namespace BrimbleUI::ws
