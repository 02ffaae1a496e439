// Pop-up menus and balloon tool tips against a real X server. A menu runs a loop of its own on the
// UI thread, so a second thread plays the user: it waits until the menu shows on the screen and
// then moves, clicks and types.

#include "ControlTestKit.h"
#include "SkinFixture.h"

#include "ui/framework/ThreadWindows.h"

#include <X11/keysym.h>

#include <thread>

namespace uitest {
namespace {

using namespace BrimbleUI;

constexpr std::uint32_t kMenuBack = 0x303048;
constexpr std::uint32_t kSelected = 0x2850C8;
constexpr std::uint32_t kBalloon = 0xF0E0A0;

// The menu's margins are 3, separators 7 high; an item's height follows the font, so the tests
// find it on the screen.
std::string MenuXml() {
    const std::string styles =
        "<NormalMenuItemStyle><MenuItemStyle><TextColor red=\"230\" green=\"230\" "
        "blue=\"230\"/></MenuItemStyle></NormalMenuItemStyle><SelectedMenuItemStyle>"
        "<MenuItemStyle><Background><Solid red=\"40\" green=\"80\" blue=\"200\"/></Background>"
        "<TextColor red=\"255\" green=\"255\" blue=\"255\"/></MenuItemStyle>"
        "</SelectedMenuItemStyle>";
    const std::string look = "<MarginInfo MarginLeft=\"3\" MarginTop=\"3\" MarginRight=\"3\" "
                             "MarginBottom=\"3\"/><Background><Solid red=\"48\" green=\"48\" "
                             "blue=\"72\"/></Background><Font use=\"Text\"/>"
                             "<MenuSeperator><Solid red=\"90\" green=\"90\" blue=\"90\"/>"
                             "</MenuSeperator>" +
                             styles;
    return "<Menu name=\"SettingMenu\">" + look +
           "<ItemList><MenuItem text=\"Open\" ItemID=\"11\"/><MenuItem type=\"seperator\"/>"
           "<MenuItem text=\"Speed\" ItemID=\"12\"><Menu name=\"SpeedMenu\"/></MenuItem>"
           "<MenuItem text=\"Disabled\" ItemID=\"13\" enable=\"false\"/>"
           "<MenuItem text=\"Quit\" ItemID=\"14\"/></ItemList></Menu>"
           "<Menu name=\"SpeedMenu\">" +
           look +
           "<ItemList><MenuItem text=\"Fast\" ItemID=\"21\"/><MenuItem text=\"Slow\" "
           "ItemID=\"22\"/></ItemList></Menu>";
}

std::string ToolTipXml() {
    std::string styles;
    for (const char* name : {"UpLeftStyle", "UpRightStyle", "DownLeftStyle", "DownRightStyle",
                             "LeftUpStyle", "LeftDownStyle", "RightUpStyle", "RightDownStyle"}) {
        styles += std::string("<") + name +
                  " oriention=\"0\"><ShowPointOffset offset=\"10\"/><Background><Solid "
                  "red=\"240\" green=\"224\" blue=\"160\"/></Background><ClientMarginInfo "
                  "MarginLeft=\"6\" MarginTop=\"6\" MarginRight=\"6\" MarginBottom=\"6\"/></" +
                  name + ">";
    }
    return "<ToolTipTemplate name=\"Tip\"><Font use=\"Text\"/><TextColor red=\"20\" green=\"20\" "
           "blue=\"20\"/>" +
           styles + "</ToolTipTemplate>";
}

class Popups : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        const std::string button = "<Button name=\"BtTest1\">" + RangeXml(20, 50, 80, 24) +
                                   "<Normal>" + SolidBackground(0xC83228) + "</Normal></Button>";
        UseSkin({{"MainDlg.xml", SkinXml("<Font name=\"Text\" face=\"微软雅黑\" height=\"-12\"/>" +
                                         MenuXml() + ToolTipXml() + Frame("Panel", button))}});
    }

    static bool Open(TestDialog& dialog) {
        return dialog.Create(nullptr, &kPanelRect, u"MainDlg.xml", u"Frame", u"Panel", nullptr) !=
               0;
    }

    // A thread that plays the user while the UI thread runs the menu's loop.
    class User {
    public:
        User(Popups& test, std::function<void(FakeInput&)> acts)
            : m_thread([&test, acts = std::move(acts)] {
                  FakeInput input(test.m_xvfb.display());
                  acts(input);
              }) {}
        ~User() { m_thread.join(); }
        User(const User&) = delete;
        User& operator=(const User&) = delete;

    private:
        std::thread m_thread;
    };

    // From the user's thread: waits (bounded) until the screen shows the colour at the point.
    bool SeesOnScreen(int x, int y, std::uint32_t rgb) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            if (PixelAt(x, y) == rgb) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // From the user's thread, with the menu at `at` open: hovers its first item and measures
    // the item's height as the run of the selected look down the icon column (where no text
    // is); 0 when the menu does not show.
    int ItemHeight(FakeInput& input, POINT at) {
        if (!SeesOnScreen(at.x + 5, at.y + 5, kMenuBack)) {
            return 0;
        }
        input.MoveTo(at.x + 10, at.y + 8);
        if (!SeesOnScreen(at.x + 10, at.y + 8, kSelected)) {
            return 0;
        }
        int bottom = at.y + 8;
        while (PixelAt(at.x + 10, bottom + 1) == kSelected) {
            ++bottom;
        }
        return bottom - (at.y + 3) + 1;
    }
    // The middle of a row of the setting menu at `at` (in its icon column): Open, the
    // separator, Speed, Disabled, Quit.
    static POINT RowAt(POINT at, int itemHeight, int index) {
        if (index == 1) {
            return POINT{at.x + 10, at.y + 3 + itemHeight + 3};
        }
        const int top = index == 0 ? 0 : itemHeight + 7 + (index - 2) * itemHeight;
        return POINT{at.x + 10, at.y + 3 + top + itemHeight / 2};
    }
};

TEST_F(Popups, MenuItemsAreChosenByClickOrKeysAndNeverAsSeparatorsOrDisabled) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        ASSERT_TRUE(Shows(kLeft + 30, kTop + 60, 0xC83228));
        IMenu* menu = CBrimbleApp::Instance().LoadMenuW(u"MainDlg.xml", u"SettingMenu");
        ASSERT_NE(menu, nullptr);
        const POINT at{kLeft + 200, kTop + 100};
        int itemHeight = 0;
        {
            User user(*this, [&](FakeInput& input) {
                itemHeight = ItemHeight(input, at);
                input.Click(at.x + 10, at.y + 8);
            });
            EXPECT_EQ(menu->TrackPopup(at.x, at.y, dialog.m_pWnd), 11);
        }
        ASSERT_GE(itemHeight, 20);
        ASSERT_EQ(dialog.Count(WM_COMMAND), 1u);
        EXPECT_EQ(dialog.Of(WM_COMMAND)[0].lParam, 11);
        EXPECT_TRUE(dialog.Commands().empty()); // an id, not a control's name

        const struct {
            const char* what;
            int row; // -1: outside the menu
            int chosen;
        } kClicks[] = {
            {"separator", 1, 0}, {"disabled", 3, 0}, {"outside", -1, 0}, {"quit", 4, 14}};
        for (const auto& click : kClicks) {
            SCOPED_TRACE(click.what);
            User user(*this, [&](FakeInput& input) {
                ASSERT_TRUE(SeesOnScreen(at.x + 5, at.y + 5, kMenuBack));
                const POINT row = click.row < 0 ? kEmptySpot : RowAt(at, itemHeight, click.row);
                input.Click(row.x, row.y);
            });
            EXPECT_EQ(menu->TrackPopup(at.x, at.y, dialog.m_pWnd), click.chosen);
        }
        EXPECT_EQ(dialog.Count(WM_COMMAND), 2u);

        // Keys: Down goes to Open, Down skips the separator to Speed, Right opens its sub-menu
        // on Fast, Down to Slow, Enter chooses it.
        {
            User user(*this, [&](FakeInput& input) {
                ASSERT_TRUE(SeesOnScreen(at.x + 5, at.y + 5, kMenuBack));
                for (unsigned long key : {XK_Down, XK_Down, XK_Right, XK_Down, XK_Return}) {
                    input.Tap(key);
                }
            });
            EXPECT_EQ(menu->TrackPopup(at.x, at.y, dialog.m_pWnd), 22);
        }
        // A disabled item enabled again can be chosen.
        EXPECT_EQ(menu->EnableItem(13, 1), 1);
        EXPECT_EQ(menu->EnableItem(99, 1), 0);
        {
            User user(*this, [&](FakeInput& input) {
                ASSERT_TRUE(SeesOnScreen(at.x + 5, at.y + 5, kMenuBack));
                input.Click(RowAt(at, itemHeight, 3).x, RowAt(at, itemHeight, 3).y);
            });
            EXPECT_EQ(menu->TrackPopup(at.x, at.y, dialog.m_pWnd), 13);
        }
        menu->Destroy();
        dialog.Destroy();
    });
}

TEST_F(Popups, SubMenusOpenOnHoverAndTheQuitMessageOutlivesTheMenu) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        ASSERT_TRUE(Shows(kLeft + 30, kTop + 60, 0xC83228));
        IMenu* menu = CBrimbleApp::Instance().LoadMenuW(u"MainDlg.xml", u"SettingMenu");
        ASSERT_NE(menu, nullptr);
        const POINT at{kLeft + 200, kTop + 100};
        // Hovering "Speed" opens its sub-menu to the right after a while; its first item is
        // level with "Speed".
        {
            User user(*this, [&](FakeInput& input) {
                const int itemHeight = ItemHeight(input, at);
                ASSERT_GE(itemHeight, 20);
                // The menu's right edge, along its top margin.
                int right = at.x + 1;
                while (PixelAt(right, at.y + 1) == kMenuBack) {
                    ++right;
                }
                const POINT speed = RowAt(at, itemHeight, 2);
                const int speedTop = speed.y - itemHeight / 2;
                input.MoveTo(speed.x, speed.y);
                ASSERT_TRUE(SeesOnScreen(speed.x, speed.y, kSelected));
                // The sub-menu's top margin, level with the top of "Speed".
                ASSERT_TRUE(SeesOnScreen(right + 8, speedTop + 1, kMenuBack));
                const POINT fast{right + 10, speed.y + 3};
                input.MoveTo(fast.x, fast.y);
                ASSERT_TRUE(SeesOnScreen(fast.x, fast.y, kSelected));
                input.Click(fast.x, fast.y);
            });
            EXPECT_EQ(menu->TrackPopup(at.x, at.y, dialog.m_pWnd), 21);
        }
        // The thread's loop ends while the menu is open: the menu closes and the loop outside
        // still gets the quit message.
        dialog.handler = [&](std::uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == 0x7777) {
                ThreadWindows::Current(false)->Ui().PostQuitMessage(7);
                return 0;
            }
            return std::nullopt;
        };
        {
            User user(*this, [&](FakeInput&) {
                ASSERT_TRUE(SeesOnScreen(at.x + 5, at.y + 5, kMenuBack));
                dialog.m_pWnd->PostMessageW(0x7777, 0, 0);
            });
            EXPECT_EQ(menu->TrackPopup(at.x, at.y, dialog.m_pWnd), 0);
        }
        EXPECT_EQ(CBrimbleApp::Instance().SystemKernel()->Run(), 7);
        menu->Destroy();
        dialog.Destroy();
    });
}

TEST_F(Popups, TheDialogsMenuCommandShowsTheSettingMenuBelowItsButton) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        const RECT button = dialog.ScreenRect(u"BtTest1");
        ASSERT_TRUE(Shows(button.left + 5, button.top + 5, 0xC83228));
        User user(*this, [&](FakeInput& input) {
            input.Click(button.left + 5, button.top + 5);
            // The menu opens at the button's left-bottom corner.
            EXPECT_TRUE(SeesOnScreen(button.left + 2, button.bottom + 2, kMenuBack));
            input.Click(kEmptySpot.x, kEmptySpot.y);
        });
        EXPECT_TRUE(PumpUntil([&] { return dialog.Count(WM_LBUTTONUP) >= 1; }));
        dialog.Destroy();
    });
}

TEST_F(Popups, BalloonsPointAtTheirSpotAndCloseOnTimeoutOrAnOutsideClick) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        IBalloonToolTipTemplate* tip = CBrimbleApp::Instance().LoadToolTip(u"MainDlg.xml", u"Tip");
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(CBrimbleApp::Instance().LoadToolTip(u"MainDlg.xml", u"Missing"), nullptr);
        const POINT spot{kLeft + 250, kTop + 150};
        const struct {
            BalloonOrientation orientation;
            bool left;  // the balloon lies left of the spot
            bool above; // the balloon lies above the spot
        } kCases[] = {
            {UITO_UPLEFT, false, false},  {UITO_UPRIGHT, true, false}, {UITO_DOWNLEFT, false, true},
            {UITO_DOWNRIGHT, true, true}, {UITO_LEFTUP, false, false}, {UITO_RIGHTDOWN, true, true},
        };
        for (const auto& step : kCases) {
            SCOPED_TRACE(step.orientation);
            IWindow* balloon = tip->Show(u"Downloading pauses while you play", spot.x, spot.y,
                                         step.orientation, 60000);
            ASSERT_NE(balloon, nullptr);
            RECT rect{};
            balloon->GetWindowRect(&rect);
            // The pointer's tip, 10 pixels along its edge, touches the spot.
            const bool vertical = step.orientation <= UITO_DOWNRIGHT;
            if (vertical) {
                EXPECT_EQ(step.left ? rect.right - spot.x : spot.x - rect.left, 10);
                EXPECT_EQ(step.above ? rect.bottom : rect.top, spot.y);
            } else {
                EXPECT_EQ(step.left ? rect.right : rect.left, spot.x);
                EXPECT_EQ(step.above ? rect.bottom - spot.y : spot.y - rect.top, 10);
            }
            EXPECT_GT(RectWidth(rect), 12);
            const POINT inside{(rect.left + rect.right) / 2, rect.top + 2};
            EXPECT_TRUE(Shows(inside.x, inside.y, kBalloon));
            tip->Close();
        }
        // A short timeout closes it.
        IWindow* balloon = tip->Show(u"Saved", spot.x, spot.y, UITO_UPLEFT, 200);
        ASSERT_NE(balloon, nullptr);
        EXPECT_TRUE(Shows(spot.x - 8, spot.y + 2, kBalloon));
        EXPECT_TRUE(PumpUntil([&] { return PixelAt(spot.x - 8, spot.y + 2) != kBalloon; }));
        // So does a click anywhere else.
        tip->Show(u"Saved", spot.x, spot.y, UITO_UPLEFT, 60000);
        EXPECT_TRUE(Shows(spot.x - 8, spot.y + 2, kBalloon));
        input.Click(kEmptySpot.x, kEmptySpot.y);
        EXPECT_TRUE(PumpUntil([&] { return PixelAt(spot.x - 8, spot.y + 2) != kBalloon; }));
        tip->Destroy();
        dialog.Destroy();
    });
}

} // namespace
} // namespace uitest
