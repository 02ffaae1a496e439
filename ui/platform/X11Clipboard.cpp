/*
 * Lets the process own the CLIPBOARD selection with a text and fetch the selection's content when
 * another client owns it. SetText keeps the text as UTF-8, and Answer serves it to the
 * SelectionRequest events that the event loop passes to HandleEvent; a SelectionClear drops it.
 * GetText calls Get, which asks the owner to convert into the hidden window's BRIMBLE_SELECTION
 * property, waits for the SelectionNotify, then reads the property with ReadProperty, chunk by
 * chunk when the owner answers with INCR. One deadline spans each fetch, so later steps get only
 * the time still left.
 */
#include "ui/platform/X11Clipboard.h"

#include "ui/platform/Utf16.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>

#include <poll.h>

namespace BrimbleUI::ws {
namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds until the deadline, clamped at 0 so that a passed deadline becomes a zero timeout:
// 5 ms past gives -5, returned as 0.
int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

// Predicates for WaitForEvent, which passes the atom it chose for the event type. IsNewValueOf
// skips deletions, because the deletes that ReadProperty makes also raise PropertyNotify.
bool IsNotifyFor(const XEvent& event, Atom selection) {
    return event.xselection.selection == selection;
}

bool IsNewValueOf(const XEvent& event, Atom property) {
    return event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
}

// Narrows by UTF-16 unit: units up to 0xFF pass unchanged and any other becomes '?', so each half
// of a surrogate pair gives its own '?'.
std::string Latin1(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    }
    return out;
}

std::u16string FromLatin1(const std::vector<uint8_t>& bytes) {
    return std::u16string(bytes.begin(), bytes.end());
}

} // namespace

// An unmapped 1x1 input-only window that acts as both owner and requestor. PropertyChangeMask is
// selected so that the PropertyNotify events of an INCR transfer reach it.
X11Clipboard::X11Clipboard(X11Display& display) : m_display(display), m_dpy(display.Dpy()) {
    XSetWindowAttributes attrs{};
    attrs.event_mask = PropertyChangeMask;
    m_window = XCreateWindow(m_dpy, display.Root(), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent,
                             CWEventMask, &attrs);
}

X11Clipboard::~X11Clipboard() {
    if (m_window) {
        XDestroyWindow(m_dpy, m_window);
    }
}

// Both the flag and the server must agree, because another client can take the selection before
// its SelectionClear has been handled.
bool X11Clipboard::OwnsSelection() const {
    return m_owned && XGetSelectionOwner(m_dpy, m_display.Get(AtomId::CLIPBOARD)) == m_window;
}

// The text is stored before ownership is taken, so requests can be answered at once. Ownership is
// then read back, because XSetSelectionOwner returns no result of its own.
bool X11Clipboard::SetText(const std::u16string& text) {
    m_utf8 = Utf16ToUtf8(text);
    XSetSelectionOwner(m_dpy, m_display.Get(AtomId::CLIPBOARD), m_window, CurrentTime);
    m_owned = XGetSelectionOwner(m_dpy, m_display.Get(AtomId::CLIPBOARD)) == m_window;
    return m_owned;
}

std::optional<std::u16string> X11Clipboard::GetText(int timeoutMs) {
    // Our own text is returned directly. Asking the server would mean waiting for a
    // SelectionRequest that only the event loop answers, so the wait would time out.
    if (OwnsSelection()) {
        return Utf8ToUtf16(m_utf8);
    }
    // One deadline covers both attempts: if UTF8_STRING fails after 300 of 500 ms, STRING gets the
    // remaining 200.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (auto utf8 = Get(m_display.Get(AtomId::UTF8_STRING), timeoutMs)) {
        return Utf8ToUtf16(std::string(utf8->begin(), utf8->end()));
    }
    if (auto latin1 = Get(XA_STRING, RemainingMs(deadline))) {
        return FromLatin1(*latin1);
    }
    return std::nullopt;
}

// Raw bytes of CLIPBOARD in the given target, or nullopt when there is no owner, the owner
// refuses, or time runs out.
std::optional<std::vector<uint8_t>> X11Clipboard::Get(Atom target, int timeoutMs) {
    const Atom clipboard = m_display.Get(AtomId::CLIPBOARD);
    if (!m_window || XGetSelectionOwner(m_dpy, clipboard) == None) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const Atom property = m_display.Get(AtomId::BRIMBLE_SELECTION);
    XDeleteProperty(m_dpy, m_window, property);
    XConvertSelection(m_dpy, clipboard, target, property, m_window, CurrentTime);
    XEvent event;
    // A property of None in the notify is the owner's refusal of the target.
    if (!WaitForEvent(SelectionNotify, event, timeoutMs, IsNotifyFor) ||
        event.xselection.property == None) {
        return std::nullopt;
    }
    Atom type = None;
    auto data = ReadProperty(type, RemainingMs(deadline));
    // A plain answer is complete here. An INCR answer has just been deleted by ReadProperty, and
    // that deletion tells the owner to start writing chunks.
    if (!data || type != m_display.Get(AtomId::INCR)) {
        return data;
    }
    // Incremental transfer: the owner writes chunks, each after we deleted the last one, and
    // ends with an empty chunk.
    std::vector<uint8_t> all;
    for (;;) {
        if (!WaitForEvent(PropertyNotify, event, RemainingMs(deadline), IsNewValueOf)) {
            return std::nullopt;
        }
        auto chunk = ReadProperty(type, RemainingMs(deadline));
        if (!chunk) {
            return std::nullopt;
        }
        if (chunk->empty()) {
            return all;
        }
        all.insert(all.end(), chunk->begin(), chunk->end());
    }
}

std::optional<std::vector<uint8_t>> X11Clipboard::ReadProperty(Atom& type, int /*timeoutMs*/) {
    const Atom property = m_display.Get(AtomId::BRIMBLE_SELECTION);
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // First the size, then everything at once (deleting it, which also asks for the next chunk).
    if (XGetWindowProperty(m_dpy, m_window, property, 0, 0, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success) {
        return std::nullopt;
    }
    if (data) {
        XFree(data);
        data = nullptr;
    }
    if (type == None) {
        return std::nullopt;
    }
    // The zero-length read leaves the total size in bytes in bytes_after. The length argument
    // counts 32-bit units, rounded up, so 10 bytes ask for 3.
    const long longs = static_cast<long>((after + 3) / 4);
    if (XGetWindowProperty(m_dpy, m_window, property, 0, longs, True, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    if (data) {
        // Xlib returns format-32 data as an array of long, so each item takes sizeof(long) bytes
        // rather than 4; count is in items.
        const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        bytes.assign(data, data + count * unit);
        XFree(data);
    }
    return bytes;
}

// Keeps checking until an event of the type for our window passes the predicate or the time runs
// out. Events of that type that fail the predicate are removed from the queue and dropped.
bool X11Clipboard::WaitForEvent(int type, XEvent& event, int timeoutMs,
                                bool (*accept)(const XEvent&, Atom)) {
    const Atom key = type == SelectionNotify ? m_display.Get(AtomId::CLIPBOARD)
                                             : m_display.Get(AtomId::BRIMBLE_SELECTION);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (XCheckTypedWindowEvent(m_dpy, m_window, type, &event)) {
            if (accept(event, key)) {
                return true;
            }
        }
        const int left = RemainingMs(deadline);
        if (left <= 0) {
            return false;
        }
        // Sleeps until the connection has data or the time left has passed, then checks again; the
        // loop rechecks the deadline, so poll's result is not needed.
        pollfd fd{ConnectionNumber(m_dpy), POLLIN, 0};
        poll(&fd, 1, left);
    }
}

// A SelectionClear for any selection on our window is claimed, but only the loss of CLIPBOARD
// drops the text.
bool X11Clipboard::HandleEvent(const XEvent& event) {
    if (event.type == SelectionClear && event.xselectionclear.window == m_window) {
        if (event.xselectionclear.selection == m_display.Get(AtomId::CLIPBOARD)) {
            m_owned = false;
            m_utf8.clear();
        }
        return true;
    }
    if (event.type == SelectionRequest && event.xselectionrequest.owner == m_window) {
        Answer(event.xselectionrequest);
        return true;
    }
    return false;
}

// Writes the data into the requestor's property and always sends a SelectionNotify. Its property
// stays None when the target is refused, the text is too large, or we do not hold CLIPBOARD.
void X11Clipboard::Answer(const XSelectionRequestEvent& request) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // Obsolete clients give no property: the target names it then (ICCCM 2.2).
    Atom property = request.property != None ? request.property : request.target;
    reply.xselection.property = None;

    const Atom utf8 = m_display.Get(AtomId::UTF8_STRING);
    const Atom plainUtf8 = m_display.Get(AtomId::TEXT_PLAIN_UTF8);
    const Atom targets = m_display.Get(AtomId::TARGETS);
    // The largest property one request can carry; bigger texts would need INCR, which we refuse.
    long maxRequest = XExtendedMaxRequestSize(m_dpy);
    if (maxRequest == 0) {
        maxRequest = XMaxRequestSize(m_dpy);
    }
    // Request sizes count 4-byte units, and 1024 bytes are kept back for the rest of the request:
    // 65535 units allow 262140 - 1024 = 261116 bytes.
    const size_t maxBytes = static_cast<size_t>(maxRequest) * 4 - 1024;

    X11ErrorTrap trap(m_dpy); // the requestor may be gone already
    if (m_owned && request.selection == m_display.Get(AtomId::CLIPBOARD)) {
        if (request.target == targets) {
            const Atom offered[] = {targets,
                                    utf8,
                                    plainUtf8,
                                    XA_STRING,
                                    m_display.Get(AtomId::TEXT),
                                    m_display.Get(AtomId::TEXT_PLAIN)};
            XChangeProperty(m_dpy, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered),
                            static_cast<int>(std::size(offered)));
            reply.xselection.property = property;
        } else if ((request.target == utf8 || request.target == plainUtf8) &&
                   m_utf8.size() <= maxBytes) {
            XChangeProperty(m_dpy, request.requestor, property, request.target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(m_utf8.data()),
                            static_cast<int>(m_utf8.size()));
            reply.xselection.property = property;
        } else if (request.target == XA_STRING || request.target == m_display.Get(AtomId::TEXT) ||
                   request.target == m_display.Get(AtomId::TEXT_PLAIN)) {
            // Latin-1 targets get the text narrowed by UTF-16 unit, so "é€" becomes 0xE9 followed
            // by '?'. The limit is checked on the narrowed size.
            const std::string latin1 = Latin1(Utf8ToUtf16(m_utf8));
            if (latin1.size() <= maxBytes) {
                XChangeProperty(m_dpy, request.requestor, property, XA_STRING, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(latin1.data()),
                                static_cast<int>(latin1.size()));
                reply.xselection.property = property;
            }
        }
    }
    // Sent even on refusal so the requestor stops waiting. The trap also covers this send if the
    // requestor has gone.
    XSendEvent(m_dpy, request.requestor, False, NoEventMask, &reply);
}

} // namespace BrimbleUI::ws
