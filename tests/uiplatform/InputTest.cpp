// Keyboard input, hot keys, the global mouse hook and the clipboard, driven by real input.

#include "UiTestSupport.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace uitest {
namespace {

using Input = UiTest;

struct KeyCase {
    const char* name;
    std::vector<unsigned long> held; // pressed in order before the key, released after
    unsigned long keysym;
    uint32_t downMessage;
    uint32_t virtualKey;
    std::u16string text;            // characters TranslateMessage makes of it
    std::vector<uint32_t> heldKeys; // IsKeyDown while the key-down is handled
};

// Test lists name a case by its name, not by its bytes.
void PrintTo(const KeyCase& tested, std::ostream* out) {
    *out << tested.name;
}

class Keyboard : public UiTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(Keyboard, KeysArriveAsVirtualKeysAndCharacters) {
    const KeyCase& key = GetParam();
    RecordingProc proc(*m_ui);
    std::vector<uint32_t> heldDuringKey;
    proc.handler = [&](WindowId, uint32_t message, WPARAM wParam,
                       LPARAM) -> std::optional<LRESULT> {
        if (message == key.downMessage && wParam == key.virtualKey) {
            for (uint32_t vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
                if (m_ui->IsKeyDown(vk)) {
                    heldDuringKey.push_back(vk);
                }
            }
        }
        return std::nullopt;
    };
    const WindowId window = ShowFocusedWindow(proc);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(m_ui->GetActiveWindow(), window);

    for (unsigned long modifier : key.held) {
        m_input->Key(modifier, true);
    }
    m_input->Tap(key.keysym);
    for (auto it = key.held.rbegin(); it != key.held.rend(); ++it) {
        m_input->Key(*it, false);
    }
    const uint32_t up = key.downMessage + 1;
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& r : proc.Of(up)) {
            if (r.wParam == key.virtualKey) {
                return true;
            }
        }
        return false;
    })) << key.name;
    // Whatever came after the releases (none) has arrived once the last modifier is up.
    if (!key.held.empty()) {
        ASSERT_TRUE(PumpUntil([&] {
            return proc.Of(WM_KEYUP).size() + proc.Of(WM_SYSKEYUP).size() >= key.held.size() + 1;
        }));
    }
    std::u16string text;
    for (const auto& r : proc.messages) {
        if (r.message == WM_CHAR || r.message == WM_SYSCHAR) {
            text.push_back(static_cast<char16_t>(r.wParam));
        }
    }
    EXPECT_EQ(text, key.text) << key.name;
    EXPECT_EQ(heldDuringKey, key.heldKeys) << key.name;
    const auto downs = proc.Of(key.downMessage);
    ASSERT_FALSE(downs.empty());
    EXPECT_EQ(static_cast<uint32_t>(downs.back().lParam) & (1u << 30), 0u); // first press
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Keyboard,
    testing::Values(
        KeyCase{"letter", {}, XK_a, WM_KEYDOWN, 'A', u"a", {}},
        KeyCase{"shifted_letter", {XK_Shift_L}, XK_a, WM_KEYDOWN, 'A', u"A", {VK_SHIFT}},
        KeyCase{"digit", {}, XK_7, WM_KEYDOWN, '7', u"7", {}},
        KeyCase{"ctrl_c", {XK_Control_L}, XK_c, WM_KEYDOWN, 'C', u"\x03", {VK_CONTROL}},
        KeyCase{"alt_x_is_a_system_key", {XK_Alt_L}, XK_x, WM_SYSKEYDOWN, 'X', u"x", {VK_MENU}},
        KeyCase{"ctrl_alt_up",
                {XK_Control_L, XK_Alt_L},
                XK_Up,
                WM_KEYDOWN,
                VK_UP,
                u"",
                {VK_CONTROL, VK_MENU}},
        KeyCase{"left", {}, XK_Left, WM_KEYDOWN, VK_LEFT, u"", {}},
        KeyCase{"home", {}, XK_Home, WM_KEYDOWN, VK_HOME, u"", {}},
        KeyCase{"delete", {}, XK_Delete, WM_KEYDOWN, VK_DELETE, u"", {}},
        KeyCase{"backspace", {}, XK_BackSpace, WM_KEYDOWN, VK_BACK, u"\x08", {}},
        KeyCase{"return", {}, XK_Return, WM_KEYDOWN, VK_RETURN, u"\r", {}},
        KeyCase{"tab", {}, XK_Tab, WM_KEYDOWN, VK_TAB, u"\t", {}},
        KeyCase{"escape", {}, XK_Escape, WM_KEYDOWN, VK_ESCAPE, u"\x1b", {}},
        KeyCase{"f5", {}, XK_F5, WM_KEYDOWN, VK_F1 + 4, u"", {}}),
    [](const testing::TestParamInfo<KeyCase>& p) { return p.param.name; });

TEST_F(Input, KeysOfADisabledWindowAreDropped) {
    RecordingProc proc(*m_ui);
    const WindowId window = ShowFocusedWindow(proc);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(m_ui->EnableWindow(window, false));
    EXPECT_EQ(proc.Of(WM_ENABLE).size(), 1u);
    m_input->Tap(XK_a);
    m_input->Click(150, 150);
    DrainInput();
    m_ui->EnableWindow(window, true);
    m_input->Tap(XK_b);
    ASSERT_TRUE(PumpUntil([&] { return !proc.Of(WM_KEYUP).empty(); }));
    ASSERT_EQ(proc.Of(WM_KEYDOWN).size(), 1u);
    EXPECT_EQ(proc.Of(WM_KEYDOWN)[0].wParam, static_cast<WPARAM>('B'));
    EXPECT_TRUE(proc.Of(WM_LBUTTONDOWN).empty());
}

// The keys without symbols, which a test may give symbols of its own.
std::vector<KeyCode> SpareKeycodes(::Display* display) {
    int low = 0;
    int high = 0;
    XDisplayKeycodes(display, &low, &high);
    std::vector<KeyCode> spare;
    for (int code = low; code <= high; ++code) {
        if (XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0) == NoSymbol) {
            spare.push_back(static_cast<KeyCode>(code));
        }
    }
    return spare;
}

struct LayoutCase {
    const char* name;
    char16_t first; // the layout's characters run on from this one, one for each spare key
};

class NewLayout : public UiTest, public testing::WithParamInterface<LayoutCase> {};

// A keyboard that arrives with its own layout: its first key switches the server to it, and its
// map keeps changing between presses (a layout switcher feeding characters one by one does the
// same) while this thread, busy with the switch, reads and looks keys up. Every key gives its
// character. (Each case is a fresh server, so each sees the switch.)
TEST_P(NewLayout, KeysPressedWhileTheMapChangesGiveTheirCharacters) {
    RecordingProc proc(*m_ui);
    const WindowId window = ShowFocusedWindow(proc);
    ASSERT_NE(window, 0u);
    const std::vector<KeyCode> spare = SpareKeycodes(m_input->Dpy());
    ASSERT_GE(spare.size(), 8u);
    std::u16string typed;
    std::thread typist([&] {
        ::Display* display = m_input->Dpy();
        char16_t next = GetParam().first;
        for (KeyCode code : spare) {
            KeySym symbols[2] = {0x1000000UL + next, 0x1000000UL + next};
            typed.push_back(next++);
            XChangeKeyboardMapping(display, code, 2, symbols, 1);
            XSync(display, False);
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
            XSync(display, False);
        }
        m_input->Tap(XK_b);
    });
    const bool ended = PumpUntil([&] { return !proc.Of(WM_KEYUP).empty(); });
    typist.join();
    ASSERT_TRUE(ended);
    std::u16string text;
    for (const auto& r : proc.Of(WM_CHAR)) {
        text.push_back(static_cast<char16_t>(r.wParam));
    }
    EXPECT_EQ(text, typed + u"b");
}

INSTANTIATE_TEST_SUITE_P(Layouts, NewLayout,
                         testing::Values(LayoutCase{"greek", u'\u03b1'},
                                         LayoutCase{"cyrillic", u'\u0430'},
                                         LayoutCase{"hebrew", u'\u05d0'},
                                         LayoutCase{"hangul", u'\uac00'},
                                         LayoutCase{"han", u'\u4e00'}),
                         [](const testing::TestParamInfo<LayoutCase>& p) { return p.param.name; });

TEST_F(Input, HotKeyArrivesWhoeverHasTheFocus) {
    RecordingProc proc(*m_ui);
    WindowOptions options;
    options.rect = RECT{0, 0, 10, 10};
    const WindowId window = m_ui->CreateWindow(options, &proc); // never shown, never focused
    ASSERT_TRUE(m_ui->RegisterHotKey(window, 0xBFFE, MOD_CONTROL | MOD_ALT, VK_DOWN));
    EXPECT_FALSE(m_ui->RegisterHotKey(window, 0xBFFF, MOD_CONTROL | MOD_ALT, VK_DOWN));
    {
        // Another client cannot take it either.
        PumpThread other(m_xvfb.display());
        EXPECT_EQ(other.Run([&](UiThread& ui) {
            WindowOptions o;
            o.rect = RECT{0, 0, 1, 1};
            const WindowId w = ui.CreateWindow(o, nullptr);
            return static_cast<LRESULT>(ui.RegisterHotKey(w, 1, MOD_CONTROL | MOD_ALT, VK_DOWN));
        }),
                  0);
    }
    m_input->Key(XK_Control_L, true);
    m_input->Key(XK_Alt_L, true);
    m_input->Tap(XK_Down);
    m_input->Key(XK_Alt_L, false);
    m_input->Key(XK_Control_L, false);
    m_input->Tap(XK_Down); // without the modifiers: nothing
    ASSERT_TRUE(PumpUntil([&] { return !proc.Of(WM_HOTKEY).empty(); }));
    const auto hot = proc.Of(WM_HOTKEY);
    EXPECT_EQ(hot[0].wParam, 0xBFFEu);
    EXPECT_EQ(LowWord(static_cast<WPARAM>(hot[0].lParam)), MOD_CONTROL | MOD_ALT);
    EXPECT_EQ(HighWord(static_cast<WPARAM>(hot[0].lParam)), VK_DOWN);
    EXPECT_TRUE(m_ui->UnregisterHotKey(window, 0xBFFE));
    EXPECT_FALSE(m_ui->UnregisterHotKey(window, 0xBFFE));
    m_input->Key(XK_Control_L, true);
    m_input->Key(XK_Alt_L, true);
    m_input->Tap(XK_Down);
    m_input->Key(XK_Alt_L, false);
    m_input->Key(XK_Control_L, false);
    DrainInput();
    EXPECT_EQ(proc.Of(WM_HOTKEY).size(), 1u);
}

struct HookRecorder : IMouseHook {
    std::vector<std::pair<uint32_t, POINT>> seen;
    void OnGlobalMouseButton(uint32_t message, POINT point) override {
        seen.emplace_back(message, point);
    }
};

TEST_F(Input, MouseHookSeesClicksAnywhere) {
    RecordingProc proc(*m_ui);
    ASSERT_NE(ShowWindowWith(proc, RECT{100, 100, 200, 200}, Pixels(100, 100, 0xFFFF0000u)), 0u);
    ASSERT_TRUE(ScreenShows(150, 150, 0xFF0000));
    HookRecorder hook;
    ASSERT_TRUE(m_ui->InstallMouseHook(&hook));
    // Raw button events carry no position: the hook gets where the pointer is when the pump
    // reads them, so each click is read before the pointer moves on.
    m_input->Click(700, 600); // on nobody's window
    ASSERT_TRUE(PumpUntil([&] { return hook.seen.size() == 2; }));
    m_input->Click(150, 150, 3); // on ours, right button
    ASSERT_TRUE(PumpUntil([&] { return hook.seen.size() == 4; }));
    EXPECT_EQ(hook.seen[0].first, WM_LBUTTONDOWN);
    EXPECT_EQ(hook.seen[0].second, (POINT{700, 600}));
    EXPECT_EQ(hook.seen[1].first, WM_LBUTTONUP);
    EXPECT_EQ(hook.seen[2].first, WM_RBUTTONDOWN);
    EXPECT_EQ(hook.seen[3].second, (POINT{150, 150}));
    ASSERT_TRUE(PumpUntil([&] { return !proc.Of(WM_RBUTTONUP).empty(); }));

    m_ui->RemoveMouseHook();
    m_input->Click(700, 600);
    m_input->Click(150, 150);
    DrainInput();
    EXPECT_EQ(proc.Of(WM_LBUTTONUP).size(), 1u);
    EXPECT_EQ(hook.seen.size(), 4u);
}

TEST_F(Input, ClipboardTextTravelsBetweenConnections) {
    PumpThread other(m_xvfb.display());
    ASSERT_TRUE(other.Ready());
    const std::u16string theirs = u"Save to \u4e0b\u8f7d \U0001F600 caf\u00e9";
    ASSERT_EQ(
        other.Run([&](UiThread& ui) { return static_cast<LRESULT>(ui.SetClipboardText(theirs)); }),
        1);
    EXPECT_EQ(m_ui->GetClipboardText(), theirs);

    // Now we own it, and answer while we wait for the other thread to read it.
    const std::u16string ours = u"C:/Games/\u6e38\u620f";
    ASSERT_TRUE(m_ui->SetClipboardText(ours));
    std::u16string read;
    other.Run([&](UiThread& ui) {
        read = ui.GetClipboardText().value_or(u"<none>");
        return 0;
    });
    EXPECT_EQ(read, ours);
    EXPECT_EQ(m_ui->GetClipboardText(), ours); // our own, without asking the server
    // Other programs asking for Latin-1 get what fits.
    std::vector<uint8_t> latin1;
    other.Run([&](UiThread& ui) {
        latin1 = ui.GetClipboardData("STRING").value_or(std::vector<uint8_t>{});
        return 0;
    });
    EXPECT_EQ(std::string(latin1.begin(), latin1.end()), "C:/Games/??");
}

} // namespace
} // namespace uitest
