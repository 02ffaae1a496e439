// The UiThread object itself, its clipboard and screen queries, and the thread-safe entry points
// PostMessage and SendMessage.

#include "ui/platform/UiThreadImpl.h"
#include "ui/platform/WindowRegistry.h"

#include <chrono>
#include <clocale>

#include <X11/XKBlib.h>

namespace BrimbleUI::ws {
namespace {

thread_local UiThread* t_current = nullptr;
thread_local UiThread::Impl* t_currentImpl = nullptr;

XIM OpenInputMethod(::Display* dpy) {
    // The input method follows the program's locale; in a locale Xlib cannot handle, keys
    // still give Latin-1 text through XLookupString.
    if (!XSupportsLocale()) {
        return nullptr;
    }
    XSetLocaleModifiers("");
    XIM im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    if (!im) {
        XSetLocaleModifiers("@im=none");
        im = XOpenIM(dpy, nullptr, nullptr, nullptr);
    }
    return im;
}

} // namespace

UiThread::Impl::Impl(std::unique_ptr<X11Display> x11)
    : display(std::move(x11)), dpy(display->Dpy()), queue(std::make_shared<CrossThreadQueue>()),
      clipboard(*display), mouseHook(*display), hotKeys(*display) {
    inputMethod = OpenInputMethod(dpy);
    // Autorepeat as repeated presses without releases in between (lParam bit 30 tells them).
    Bool supported = False;
    XkbSetDetectableAutoRepeat(dpy, True, &supported);
    // Every change of the keyboard map comes to us, and each is fetched as it comes (see
    // HandleXEvent): left to itself, Xlib can keep a stale map when a new keyboard and changes of
    // its map come close together, and keys the changes gave symbols then read as nothing.
    int opcode = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (XkbQueryExtension(dpy, &opcode, &keyboardEventBase, &error, &major, &minor)) {
        constexpr unsigned long kMapNotices = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
        XkbSelectEvents(dpy, XkbUseCoreKbd, kMapNotices, kMapNotices);
    } else {
        keyboardEventBase = -1;
    }
}

UiThread::Impl::~Impl() {
    for (const auto& entry : windows) {
        WindowRegistry::Remove(entry.first);
    }
    const std::vector<Message> left = queue->Close();
    messages.insert(messages.end(), left.begin(), left.end());
    DropQueued([](const Message&) { return true; });
    windows.clear();
    if (inputMethod) {
        XCloseIM(inputMethod);
    }
    for (const auto& entry : cursors) {
        XFreeCursor(dpy, entry.second);
    }
    for (const auto& entry : imageCursors) {
        XFreeCursor(dpy, entry.second);
    }
}

std::unique_ptr<UiThread> UiThread::Create(const char* displayName) {
    if (t_current) {
        return nullptr;
    }
    auto display = X11Display::Open(displayName);
    if (!display) {
        return nullptr;
    }
    std::unique_ptr<UiThread> thread(new UiThread(std::make_unique<Impl>(std::move(display))));
    t_current = thread.get();
    t_currentImpl = thread->m_impl.get();
    return thread;
}

UiThread* UiThread::Current() {
    return t_current;
}

UiThread::UiThread(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

UiThread::~UiThread() {
    if (t_current == this) {
        t_current = nullptr;
        t_currentImpl = nullptr;
    }
}

// ---- clipboard and screen -----------------------------------------------------------------------

bool UiThread::SetClipboardText(const std::u16string& text) {
    return m_impl->clipboard.SetText(text);
}

std::optional<std::u16string> UiThread::GetClipboardText(int timeoutMs) {
    return m_impl->clipboard.GetText(timeoutMs);
}

std::optional<std::vector<uint8_t>> UiThread::GetClipboardData(const std::string& format,
                                                               int timeoutMs) {
    return m_impl->clipboard.Get(m_impl->display->Intern(format), timeoutMs);
}

RECT UiThread::ScreenRect() const {
    return m_impl->display->ScreenRect();
}

RECT UiThread::WorkArea() const {
    return m_impl->display->WorkArea();
}

bool UiThread::HasWindowManager() const {
    return m_impl->display->HasWindowManager();
}

// ---- any thread ---------------------------------------------------------------------------------

bool PostMessage(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    const auto queue = WindowRegistry::Find(window);
    if (!queue) {
        return false;
    }
    Message posted;
    posted.window = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    posted.time = NowMs();
    posted.posted = true;
    return queue->Post(posted);
}

LRESULT SendMessage(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam,
                    bool* delivered, int timeoutMs) {
    if (delivered) {
        *delivered = false;
    }
    const auto target = WindowRegistry::Find(window);
    if (!target) {
        return 0;
    }
    UiThread::Impl* self = t_currentImpl;
    if (target->Owner() == std::this_thread::get_id()) {
        return self ? self->CallProc(window, message, wParam, lParam, delivered) : 0;
    }
    SendRecord record;
    record.window = window;
    record.message = message;
    record.wParam = wParam;
    record.lParam = lParam;
    if (self) {
        record.replyTo = self->queue;
    }
    if (!target->Submit(&record)) {
        return 0;
    }
    bool ok;
    if (self) {
        ok = self->AwaitReply(*target, record, timeoutMs);
    } else {
        std::optional<std::chrono::steady_clock::time_point> deadline;
        if (timeoutMs >= 0) {
            deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        }
        ok = target->Wait(&record, deadline);
    }
    if (delivered) {
        *delivered = ok;
    }
    return ok ? record.result : 0;
}

} // namespace BrimbleUI::ws
