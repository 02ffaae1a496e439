/*
 * Helpers shared by the UI platform tests. RecordingProc logs every message a window receives and
 * lets a test answer some of them itself. XTestInput fakes pointer and key input on its own
 * connection and syncs after each event. UiTest gives each test a UiThread and an input connection
 * to the fixture's X server, and pumps that thread until a condition holds. PumpThread runs a
 * second UiThread on a thread of its own, and Run executes code there through a cross-thread send
 * to a hidden window.
 */
#include "UiTestSupport.h"

#include "Screenshot.h"
#include "WaitFor.h"

#include <X11/extensions/XTest.h>

#include <algorithm>

namespace uitest {
namespace {

// Private to PumpThread's window: kRunCode carries a pointer to a std::function in lParam, and
// kStop ends that thread's loop.
constexpr uint32_t kRunCode = WM_USER + 0x100;
constexpr uint32_t kStop = WM_USER + 0x101;

} // namespace

LRESULT RecordingProc::WindowProc(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam) {
    // Each message is recorded before the handler sees it, including those the handler answers. A
    // nullopt from the handler falls through to DefWindowProc.
    messages.push_back(Recorded{window, message, wParam, lParam});
    if (handler) {
        if (const auto result = handler(window, message, wParam, lParam)) {
            return *result;
        }
    }
    return m_ui.DefWindowProc(window, message, wParam, lParam);
}

std::vector<Recorded> RecordingProc::Of(uint32_t message) const {
    std::vector<Recorded> found;
    std::copy_if(messages.begin(), messages.end(), std::back_inserter(found),
                 [&](const Recorded& r) { return r.message == message; });
    return found;
}

std::vector<uint32_t> RecordingProc::Sequence(const std::vector<uint32_t>& numbers) const {
    std::vector<uint32_t> found;
    for (const Recorded& r : messages) {
        if (std::find(numbers.begin(), numbers.end(), r.message) != numbers.end()) {
            found.push_back(r.message);
        }
    }
    return found;
}

void Pixels::FillRect(int left, int top, int right, int bottom, uint32_t value) {
    for (int y = top; y < bottom; ++y) {
        // Rows are stored one after another, so width 100, y 2 and left 5 start at index 205. The
        // rectangle must lie inside the buffer.
        std::fill_n(data.begin() + static_cast<long>(y) * width + left, right - left, value);
    }
}

XTestInput::XTestInput(const std::string& display) : m_dpy(XOpenDisplay(display.c_str())) {}

XTestInput::~XTestInput() {
    if (m_dpy) {
        XCloseDisplay(m_dpy);
    }
}

void XTestInput::MoveTo(int x, int y) {
    XTestFakeMotionEvent(m_dpy, DefaultScreen(m_dpy), x, y, CurrentTime);
    // Syncing makes sure the server has the event before the call returns, so events keep the
    // order in which the calls were made.
    XSync(m_dpy, False);
}

void XTestInput::Button(unsigned int button, bool press, unsigned long delayMs) {
    XTestFakeButtonEvent(m_dpy, button, press ? True : False, delayMs);
    XSync(m_dpy, False);
}

void XTestInput::Click(int x, int y, unsigned int button) {
    MoveTo(x, y);
    Button(button, true);
    Button(button, false);
}

void XTestInput::Key(unsigned long keysym, bool press) {
    // The keysym is looked up in the keyboard map as it stands at the moment of the call.
    XTestFakeKeyEvent(m_dpy, XKeysymToKeycode(m_dpy, keysym), press ? True : False, CurrentTime);
    XSync(m_dpy, False);
}

void UiTest::SetUp() {
    ASSERT_TRUE(m_xvfb.running()) << m_xvfb.error();
    m_ui = UiThread::Create(m_xvfb.display().c_str());
    ASSERT_TRUE(m_ui);
    m_input = std::make_unique<XTestInput>(m_xvfb.display());
    ASSERT_TRUE(m_input->Dpy());
}

void UiTest::TearDown() {
    // Our connections go before the server does.
    m_input.reset();
    m_ui.reset();
}

bool UiTest::PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is tested before anything is pumped, so one that already holds returns true at
    // once. The deadline is checked only between messages, so a long dispatch can run past it.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        Message message;
        if (m_ui->PeekMessage(message, true)) {
            m_ui->TranslateMessage(message);
            m_ui->DispatchMessage(message);
        } else {
            // The wait is bounded so that the condition and the deadline are checked again even
            // when nothing arrives.
            m_ui->WaitMessage(10);
        }
    }
    return true;
}

void UiTest::DrainInput() {
    // A round trip: the server sends the events of input it has handled before the reply.
    m_ui->GetCursorPos();
    Message message;
    // Dispatches only what is already queued and does not wait for more.
    while (m_ui->PeekMessage(message, true)) {
        m_ui->TranslateMessage(message);
        m_ui->DispatchMessage(message);
    }
}

WindowId UiTest::ShowWindowWith(RecordingProc& proc, const RECT& rect, const Pixels& pixels,
                                WindowKind kind) {
    WindowOptions options;
    options.rect = rect;
    options.kind = kind;
    const WindowId window = m_ui->CreateWindow(options, &proc);
    if (window) {
        // SW_SHOWNA shows the window without activating it. The pixels are drawn at a constant
        // alpha of 255.
        m_ui->ShowWindow(window, SW_SHOWNA);
        m_ui->UpdateLayeredWindow(window, pixels.View(), 255);
    }
    return window;
}

WindowId UiTest::ShowFocusedWindow(RecordingProc& proc) {
    const WindowId window =
        ShowWindowWith(proc, RECT{100, 100, 200, 200}, Pixels(100, 100, 0xFF000000u));
    // Returns 0 on any failure: the window is not created, it cannot be brought to the foreground,
    // or WM_SETFOCUS does not arrive before PumpUntil's default deadline.
    if (window == 0 || !m_ui->SetForegroundWindow(window) ||
        !PumpUntil([&] { return !proc.Of(WM_SETFOCUS).empty(); })) {
        return 0;
    }
    return window;
}

bool UiTest::ScreenShows(int x, int y, uint32_t rgb, std::chrono::milliseconds deadline) {
    uint32_t seen = 0;
    const bool shown = testsupport::WaitFor(
        [&] {
            const auto shot = testsupport::GrabScreen(m_xvfb.display());
            // A point outside the screenshot records 0xFFFFFFFF, which then appears in the failure
            // message. The screen is grabbed again every 20 ms until the deadline.
            seen = shot.width > x && shot.height > y ? shot.at(x, y) : 0xFFFFFFFFu;
            return seen == rgb;
        },
        deadline, std::chrono::milliseconds(20));
    if (!shown) {
        ADD_FAILURE() << std::hex << "at (" << std::dec << x << ", " << y << ") expected 0x"
                      << std::hex << rgb << ", screen shows 0x" << seen;
    }
    return shown;
}

class PumpThread::Proc : public IWindowProc {
public:
    explicit Proc(UiThread& ui) : m_ui(ui) {}
    LRESULT WindowProc(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam) override {
        if (message == kRunCode) {
            // The std::function lives on the caller's stack in Run. It stays valid because the
            // caller is blocked in SendMessage until this call returns.
            return (*reinterpret_cast<const std::function<LRESULT(UiThread&)>*>(lParam))(m_ui);
        }
        if (message == kStop) {
            // The quit message makes GetMessage return false, which ends the loop in the
            // constructor's thread.
            m_ui.PostQuitMessage(0);
            return 0;
        }
        return m_ui.DefWindowProc(window, message, wParam, lParam);
    }

private:
    UiThread& m_ui;
};

PumpThread::PumpThread(const std::string& display) {
    m_thread = std::thread([this, display] {
        auto ui = UiThread::Create(display.c_str());
        if (!ui) {
            // m_started is set even on failure so that the constructor's wait ends.
            m_started = true;
            return;
        }
        Proc proc(*ui);
        WindowOptions options;
        options.rect = RECT{0, 0, 1, 1};
        options.kind = WindowKind::Popup;
        // m_window is written before the atomic m_started, so the constructor sees the id once its
        // wait returns.
        m_window = ui->CreateWindow(options, &proc);
        m_started = true;
        Message message;
        while (ui->GetMessage(message)) {
            ui->TranslateMessage(message);
            ui->DispatchMessage(message);
        }
        // The window is destroyed on its own thread after the loop ends, while ui is still alive.
        ui->DestroyWindow(m_window);
    });
    testsupport::WaitFor([this] { return m_started.load(); }, 10s);
}

PumpThread::~PumpThread() {
    if (m_window) {
        // The stop is posted only if a window exists; join then waits for the loop to see the
        // quit.
        PostMessage(m_window, kStop, 0, 0);
    }
    m_thread.join();
}

LRESULT PumpThread::Run(const std::function<LRESULT(UiThread&)>& code) {
    bool delivered = false;
    const LRESULT result =
        SendMessage(m_window, kRunCode, 0, reinterpret_cast<LPARAM>(&code), &delivered);
    EXPECT_TRUE(delivered);
    return result;
}

} // namespace uitest
