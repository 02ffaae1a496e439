#pragma once

// Shared pieces of the window-system tests: a real X server per test, real input through XTest,
// window procedures that record what they get, and a second UI thread to talk to.

#include "ui/platform/WindowSystem.h"

#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace uitest {

using namespace BrimbleUI;
using namespace BrimbleUI::ws;
using namespace std::chrono_literals;

struct Recorded {
    WindowId window;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
};

// Records every message and lets a test answer some of them; the rest go to DefWindowProc.
class RecordingProc : public IWindowProc {
public:
    using Handler = std::function<std::optional<LRESULT>(WindowId, uint32_t, WPARAM, LPARAM)>;

    explicit RecordingProc(UiThread& ui) : m_ui(ui) {}
    LRESULT WindowProc(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam) override;

    std::vector<Recorded> Of(uint32_t message) const;
    // Messages of the given numbers, in arrival order.
    std::vector<uint32_t> Sequence(const std::vector<uint32_t>& numbers) const;

    Handler handler;
    std::vector<Recorded> messages;

private:
    UiThread& m_ui;
};

// Premultiplied ARGB32 pixels for presenting.
struct Pixels {
    int width;
    int height;
    std::vector<uint32_t> data;
    Pixels(int w, int h, uint32_t fill)
        : width(w), height(h), data(static_cast<size_t>(w) * h, fill) {}
    void FillRect(int left, int top, int right, int bottom, uint32_t value);
    BitmapView View() const {
        return BitmapView{reinterpret_cast<const uint8_t*>(data.data()), width, height, width * 4};
    }
};

// Real pointer and keyboard input on its own connection, as a user would give it.
class XTestInput {
public:
    explicit XTestInput(const std::string& display);
    ~XTestInput();
    void MoveTo(int x, int y);
    void Button(unsigned int button, bool press, unsigned long delayMs = 0);
    void Click(int x, int y, unsigned int button = 1);
    void Key(unsigned long keysym, bool press);
    void Tap(unsigned long keysym) { Key(keysym, true), Key(keysym, false); }
    ::Display* Dpy() const { return m_dpy; }

private:
    ::Display* m_dpy;
};

class UiTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Translates and dispatches until the condition holds; false at the deadline.
    bool PumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds deadline = 5000ms);
    // Handles every message that the input given so far has produced.
    void DrainInput();
    // A shown window at rect presenting pixels; 0 on failure.
    WindowId ShowWindowWith(RecordingProc& proc, const RECT& rect, const Pixels& pixels,
                            WindowKind kind = WindowKind::Popup);
    // A shown black window at (100, 100) that has the keyboard focus; 0 on failure.
    WindowId ShowFocusedWindow(RecordingProc& proc);
    // Waits until the screen shows the colour (0xRRGGBB) at the point.
    bool ScreenShows(int x, int y, uint32_t rgb, std::chrono::milliseconds deadline = 5000ms);

    testsupport::XvfbServer m_xvfb;
    std::unique_ptr<UiThread> m_ui;
    std::unique_ptr<XTestInput> m_input;
};

// Another UI thread with a window of its own, running its message loop until destroyed; code
// is run on it by a cross-thread send.
class PumpThread {
public:
    explicit PumpThread(const std::string& display);
    ~PumpThread();
    bool Ready() const { return m_window != 0; }
    WindowId Window() const { return m_window; }
    LRESULT Run(const std::function<LRESULT(UiThread&)>& code);

private:
    class Proc;
    std::thread m_thread;
    std::atomic<WindowId> m_window{0};
    std::atomic<bool> m_started{false};
};

} // namespace uitest
