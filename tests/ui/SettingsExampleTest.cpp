// The settings example as a user meets it: the program the build made, on a real X server, every
// control worked by the mouse or the keyboard, each step read back from what the program reports
// on its output.

#include "DialogTestSupport.h"

#include "ChildProcess.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

// The suppression every UI test binary links (tests/support/FontLeakSuppressions.cpp).
extern "C" const char* __lsan_default_suppressions();

namespace uitest {
namespace {

using namespace BrimbleUI;
using namespace std::chrono_literals;

// The dialog is 600 x 440, centred on the screen.
constexpr int kWidth = 600;
constexpr int kHeight = 440;
constexpr std::uint32_t kMenuBack = 0x2C2C3A;
// How long a step may take on a loaded machine (a sanitized program starting beside other tests
// can take several seconds); a step that is done is seen at once.
constexpr auto kPatience = 20s;

class SettingsExample : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        Display* display = XOpenDisplay(m_xvfb.display().c_str());
        ASSERT_NE(display, nullptr);
        m_origin = POINT{(DisplayWidth(display, 0) - kWidth) / 2,
                         (DisplayHeight(display, 0) - kHeight) / 2};
        XCloseDisplay(display);
        testsupport::WriteFile(m_dir / "leaks.supp", __lsan_default_suppressions());
        testsupport::ChildProcess::Options options;
        options.extraEnv = {"DISPLAY=" + m_xvfb.display(),
                            "LSAN_OPTIONS=suppressions=" + (m_dir / "leaks.supp").string()};
        options.stdoutPath = (m_dir / "out.txt").string();
        options.stderrPath = (m_dir / "err.txt").string();
        m_program = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{(BinDir() / "brimble-settings").string()}, options);
        ASSERT_TRUE(Told("ready")) << testsupport::ReadFile(m_dir / "err.txt");
        // Input goes where the screen shows the dialog: wait for it (the name field's corner).
        ASSERT_TRUE(ScreenHas(152, 50, 0x1E1E26));
    }

    // A point of the dialog (its client coordinates) on the screen.
    POINT At(int x, int y) const { return POINT{m_origin.x + x, m_origin.y + y}; }
    void Click(FakeInput& input, int x, int y) { input.Click(At(x, y).x, At(x, y).y); }

    // Waits until the program has reported the line (each line is waited for once, in order:
    // a line reported earlier does not count again).
    bool Told(const std::string& line) {
        std::string seen;
        const bool told = testsupport::WaitFor(
            [&] {
                // The program makes the file when it starts.
                std::error_code missing;
                if (!std::filesystem::exists(m_dir / "out.txt", missing)) {
                    return false;
                }
                seen = testsupport::ReadFile(m_dir / "out.txt");
                const size_t at = seen.find(line + "\n", m_read);
                if (at == std::string::npos) {
                    return false;
                }
                m_read = at + line.size() + 1;
                return true;
            },
            kPatience);
        EXPECT_TRUE(told) << "no \"" << line << "\" after:\n" << seen.substr(m_read);
        return told;
    }
    // Waits until the screen shows the colour at a point of the dialog.
    bool ScreenHas(int x, int y, std::uint32_t rgb) {
        return testsupport::WaitFor([&] { return PixelAt(At(x, y).x, At(x, y).y) == rgb; },
                                    kPatience);
    }

    testsupport::TempDir m_dir{"brimble-settings-test"};
    std::unique_ptr<testsupport::ChildProcess> m_program;
    POINT m_origin{};
    size_t m_read = 0;
};

TEST_F(SettingsExample, EveryControlWorksByMouseAndKeyboard) {
    FakeInput input(m_xvfb.display());
    // Typing into the name, then Tab through the fields to the slider and the check box.
    Click(input, 250, 60);
    input.Type(U"ada 李");
    ASSERT_TRUE(Told("changed Name"));
    for (int i = 0; i < 4; ++i) {
        input.Tap(XK_Tab);
    }
    input.Tap(XK_Right);
    ASSERT_TRUE(Told("upload 65"));
    input.Tap(XK_Tab);
    input.Tap(XK_space);
    ASSERT_TRUE(Told("checked Seed 1"));
    // The second check box, by the mouse.
    Click(input, 28, 247);
    ASSERT_TRUE(Told("checked Start 2"));

    // The download mode: the list drops below the combo box; its second row.
    Click(input, 348, 156);
    ASSERT_TRUE(ScreenHas(340, 168 + 33, 0x1E1E26));
    Click(input, 200, 168 + 33);
    ASSERT_TRUE(Told("chose Mode Mirrors only"));
    // Typing a folder of one's own.
    Click(input, 330, 124);
    input.Type(U"/x");
    ASSERT_TRUE(Told("changed Folder"));

    // A radio button, a mirror, a tree branch, the next page.
    Click(input, 297, 277);
    ASSERT_TRUE(Told("priority High"));
    Click(input, 480, 257);
    ASSERT_TRUE(Told("selected Mirrors 1"));
    Click(input, 397, 173);
    ASSERT_TRUE(Told("tree 2 Advanced"));
    Click(input, 567, 335);
    ASSERT_TRUE(Told("page 2"));

    // The menu below "More…": its first item.
    Click(input, 60, 412);
    ASSERT_TRUE(ScreenHas(30, 430, kMenuBack));
    Click(input, 60, 442);
    ASSERT_TRUE(Told("menu 101"));
    // The balloon below "?".
    Click(input, 138, 412);
    ASSERT_TRUE(ScreenHas(138, 432, 0xF4E7B0));

    Click(input, 532, 412);
    ASSERT_TRUE(Told("saved name=ada 李 folder=/home/player/Games/x mode=Mirrors only upload=65 "
                     "seed=0 start=1 priority=high"));
    // The close button ends the program.
    Click(input, 576, 21);
    const std::optional<int> status = m_program->wait(10s);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << testsupport::ReadFile(m_dir / "err.txt");
}

} // namespace
} // namespace uitest
