/*
 * Implements the helpers of the window tests: a recording window, XTest input, and a fixture that
 * pumps the UI thread's messages against a private X server. TestWindow logs each message under a
 * mutex, with a process-wide sequence number, before offering it to the test's handler. This lets
 * tests read the log from other threads and order arrivals across windows. FakeInput sends pointer
 * and key events on its own display connection and syncs after each one, so the server has them
 * before the call returns. SetUp points DISPLAY at the server before any test body opens a
 * connection, and PumpUntil and ScreenShows then poll and dispatch until a condition or a screen
 * colour appears.
 */
#include "FrameworkTestSupport.h"

#include "Screenshot.h"

#include "ui/framework/ThreadWindows.h"
#include "ui/resources/Backgrounds.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace uitest {

// fetch_add returns the previous value, so numbering starts at 0 and every call, from any thread,
// gets a distinct number.
std::uint64_t NextSequence() {
    static std::atomic<std::uint64_t> next{0};
    return next.fetch_add(1);
}

using namespace BrimbleUI;

LRESULT TestWindow::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                   int& handled) {
    {
        // The message is recorded before the handler runs, so even one whose handler destroys the
        // window is already logged. The lock is dropped before the handler, so a handler may
        // itself read the log.
        std::lock_guard<std::mutex> hold(m_lock);
        m_seen.push_back(Seen{message, wParam, lParam, std::this_thread::get_id(), NextSequence()});
    }
    if (handler) {
        // An empty optional leaves handled untouched and falls through to return 0. A value marks
        // the message handled and is returned as the result.
        if (const std::optional<LRESULT> result = handler(message, wParam, lParam)) {
            handled = 1;
            return *result;
        }
    }
    return 0;
}

// Returns copies, in order of arrival.
std::vector<Seen> TestWindow::Of(std::uint32_t message) const {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<Seen> found;
    for (const Seen& seen : m_seen) {
        if (seen.message == message) {
            found.push_back(seen);
        }
    }
    return found;
}

bool TestWindow::CreateAt(CWindow* parent, const char16_t* name, RECT rect, std::uint32_t style) {
    // Any non-zero result from Create counts as success.
    return Create(parent, style, name, &rect, UIWC_WINDOW, nullptr) != 0;
}

void TestWindow::Fill(Color color) {
    // The background is cast to IBackground* first, so the LPARAM carries the interface pointer
    // the message expects.
    SendMessageW(UIM_SETBACKGROUND, 0,
                 reinterpret_cast<LPARAM>(static_cast<IBackground*>(new CSolidBackground(color))));
}

FakeInput::FakeInput(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}

FakeInput::~FakeInput() {
    // The connection is closed only if it was opened.
    if (m_display != nullptr) {
        XCloseDisplay(m_display);
    }
}

void FakeInput::MoveTo(int x, int y) {
    // Screen -1 tells XTest to use the current screen, and CurrentTime means no delay.
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XSync(m_display, False);
}

void FakeInput::Button(bool press, unsigned button) {
    XTestFakeButtonEvent(m_display, button, press ? True : False, CurrentTime);
    XSync(m_display, False);
}

void FakeInput::Click(int x, int y, unsigned button) {
    MoveTo(x, y);
    Button(true, button);
    Button(false, button);
}

void FakeInput::Key(unsigned long keysym, bool press) {
    XTestFakeKeyEvent(m_display, KeycodeFor(keysym), press ? True : False, CurrentTime);
    XSync(m_display, False);
}

void FakeInput::Tap(unsigned long keysym) {
    Key(keysym, true);
    Key(keysym, false);
}

void FakeInput::Type(const std::u32string& text) {
    for (char32_t c : text) {
        // Latin-1 keysyms are the code points; others are 0x1000000 + the code point.
        Tap(c < 0x100 ? static_cast<unsigned long>(c) : 0x1000000UL + c);
    }
}

unsigned FakeInput::KeycodeFor(unsigned long keysym) {
    // A keysym that is already on the keyboard map uses its own keycode.
    if (const KeyCode mapped = XKeysymToKeycode(m_display, keysym); mapped != 0) {
        return mapped;
    }
    // A keysym bound earlier by this object reuses its spare key.
    for (const auto& [spareSym, spareCode] : m_spareKeys) {
        if (spareSym == keysym) {
            return spareCode;
        }
    }
    // A key without symbols gets this one, for the rest of the test: changing it back while a
    // client may still look up its last press would race.
    int low = 0;
    int high = 0;
    XDisplayKeycodes(m_display, &low, &high);
    // Scans from the highest keycode down for one with no symbol in group 0, level 0, that this
    // object has not already taken. Returns 0 when no such code is left.
    for (int code = high; code >= low; --code) {
        if (XkbKeycodeToKeysym(m_display, static_cast<KeyCode>(code), 0, 0) == NoSymbol &&
            std::none_of(m_spareKeys.begin(), m_spareKeys.end(),
                         [code](const auto& spare) { return spare.second == unsigned(code); })) {
            KeySym symbols[2] = {static_cast<KeySym>(keysym), static_cast<KeySym>(keysym)};
            // Both columns get the keysym, so the key gives the same symbol with or without Shift.
            XChangeKeyboardMapping(m_display, code, 2, symbols, 1);
            XSync(m_display, False);
            m_spareKeys.emplace_back(keysym, static_cast<unsigned>(code));
            return static_cast<unsigned>(code);
        }
    }
    return 0;
}

void FrameworkTest::SetUp() {
    // If the server is not running, the test stops here and prints the server's error.
    ASSERT_TRUE(m_xvfb.running()) << m_xvfb.error();
    // The library opens $DISPLAY on each UI thread.
    setenv("DISPLAY", m_xvfb.display().c_str(), 1);
}

void FrameworkTest::OnNewUiThread(const std::function<void()>& body) {
    // The thread is joined at once, so the caller blocks until the body ends. A failed ASSERT
    // inside the body returns only from the lambda.
    std::thread thread(body);
    thread.join();
}

bool FrameworkTest::PumpUntil(const std::function<bool()>& condition,
                              std::chrono::milliseconds deadline) {
    // If the calling thread has no UI thread state, the loop below returns false at once, unless
    // the condition already holds.
    ThreadWindows* thread = ThreadWindows::Current(false);
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end || thread == nullptr) {
            return false;
        }
        ws::Message message;
        // Dispatches one queued message per round. With none queued, it blocks in WaitMessage(10)
        // before checking the condition and the deadline again.
        if (thread->Ui().PeekMessage(message, true)) {
            thread->Dispatch(message);
        } else {
            thread->Ui().WaitMessage(10);
        }
    }
    return true;
}

std::uint32_t FrameworkTest::ScreenAt(int x, int y) {
    const testsupport::Screenshot shot = testsupport::GrabScreen(m_xvfb.display());
    // A point beyond the grabbed image reads as 0xFFFFFFFF, which no 0xRRGGBB colour equals, so
    // ScreenShows keeps waiting instead of matching.
    return shot.width > x && shot.height > y ? shot.at(x, y) : 0xFFFFFFFFu;
}

bool FrameworkTest::ScreenShows(int x, int y, std::uint32_t rgb) {
    std::uint32_t seen = 0;
    // seen keeps the last sample, so a failure message shows what was on screen at the deadline.
    const bool shown = PumpUntil([&] { return (seen = ScreenAt(x, y)) == rgb; });
    EXPECT_TRUE(shown) << std::hex << "at " << std::dec << x << "," << y << std::hex << " wanted "
                       << rgb << " saw " << seen;
    return shown;
}

} // namespace uitest
