#pragma once

// The CLIPBOARD selection for one UI thread: owning it with a text (answering other clients'
// requests from the pump) and fetching its content from whoever owns it.

#include "ui/platform/X11Display.h"

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace BrimbleUI::ws {

class X11Clipboard {
public:
    explicit X11Clipboard(X11Display& display);
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    bool SetText(const std::u16string& text);
    std::optional<std::u16string> GetText(int timeoutMs);
    std::optional<std::vector<uint8_t>> Get(Atom target, int timeoutMs);
    // Serves selection requests and losses; true when the event was the clipboard's.
    bool HandleEvent(const XEvent& event);

private:
    bool OwnsSelection() const;
    void Answer(const XSelectionRequestEvent& request);
    // Waits for an event of the type on the clipboard's window that the predicate accepts.
    bool WaitForEvent(int type, XEvent& event, int timeoutMs, bool (*accept)(const XEvent&, Atom));
    std::optional<std::vector<uint8_t>> ReadProperty(Atom& type, int timeoutMs);

    X11Display& m_display;
    ::Display* m_dpy;
    ::Window m_window = 0;
    bool m_owned = false;
    std::string m_utf8;
};

} // namespace BrimbleUI::ws
