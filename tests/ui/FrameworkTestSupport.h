#pragma once

// Window tests of the framework: a real X server per test, each test body on a thread of its
// own (a UI thread keeps its display connection for life), and window handles that record
// what their nodes receive.

#include "BrimbleUI/BrimbleUI.h"

#include "XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct _XDisplay;

namespace uitest {

using namespace std::chrono_literals;

struct Seen {
    std::uint32_t message;
    BrimbleUI::WPARAM wParam;
    BrimbleUI::LPARAM lParam;
    std::thread::id thread;
    // Order of arrival across all recording windows of the process.
    std::uint64_t sequence;
};

// The next number of the process-wide arrival order.
std::uint64_t NextSequence();

// A window handle (the owner filter of its node) that records every message and lets a test
// handle some of them.
class TestWindow : public BrimbleUI::CWindow {
public:
    using Handler = std::function<std::optional<BrimbleUI::LRESULT>(
        std::uint32_t, BrimbleUI::WPARAM, BrimbleUI::LPARAM)>;

    BrimbleUI::LRESULT ProcessMessage(std::uint32_t message, BrimbleUI::WPARAM wParam,
                                      BrimbleUI::LPARAM lParam, int& handled) override;
    std::vector<Seen> Of(std::uint32_t message) const;
    size_t Count(std::uint32_t message) const { return Of(message).size(); }

    // Creates a top-level window at `rect` (screen) or a child of `parent` at `rect` (client).
    bool CreateAt(BrimbleUI::CWindow* parent, const char16_t* name, BrimbleUI::RECT rect,
                  std::uint32_t style = 0);
    // Gives the node a solid background.
    void Fill(BrimbleUI::Color color);

    Handler handler;

private:
    mutable std::mutex m_lock;
    std::vector<Seen> m_seen;
};

// Real pointer and keyboard input through XTest, on a connection of its own.
class FakeInput {
public:
    explicit FakeInput(const std::string& display);
    ~FakeInput();
    FakeInput(const FakeInput&) = delete;
    FakeInput& operator=(const FakeInput&) = delete;
    void MoveTo(int x, int y);
    // Button 1 is the left, 3 the right; 4 and 5 turn the wheel forward and back.
    void Button(bool press, unsigned button = 1);
    void Click(int x, int y, unsigned button = 1);
    void Key(unsigned long keysym, bool press);
    void Tap(unsigned long keysym);
    // Types text as a keyboard would: each character a key press. Characters the keyboard map
    // lacks (CJK, emoji) are given spare keys of their own, as input tools do.
    void Type(const std::u32string& text);

private:
    unsigned KeycodeFor(unsigned long keysym);

    ::_XDisplay* m_display;
    std::vector<std::pair<unsigned long, unsigned>> m_spareKeys; // keysym, keycode
};

class FrameworkTest : public testing::Test {
protected:
    void SetUp() override;
    // Runs the test body on a new thread, joined before this returns.
    void OnNewUiThread(const std::function<void()>& body);
    // Pumps the calling thread's messages (through the library's filters and dispatch) until
    // the condition holds; false at the deadline.
    static bool PumpUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds deadline = 5000ms);
    // Waits until the screen shows 0xRRGGBB at the point, pumping meanwhile.
    bool ScreenShows(int x, int y, std::uint32_t rgb);
    std::uint32_t ScreenAt(int x, int y);

    testsupport::XvfbServer m_xvfb;
};

} // namespace uitest
