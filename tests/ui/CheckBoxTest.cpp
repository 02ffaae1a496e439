// Check boxes and radio buttons against a real X server: their looks for each state, what their
// clicks tell the parent, radio groups across the creation order, and the keyboard.

#include "ControlTestKit.h"

#include <X11/keysym.h>

namespace uitest {
namespace {

using namespace BrimbleUI;

// Each constant is the colour of one 14-by-14 solid image in the skin below, and the tests read a
// box's look from the colour at its middle.
constexpr std::uint32_t kOff = 0x606060;
constexpr std::uint32_t kOffHover = 0x8080A0;
constexpr std::uint32_t kOffPushed = 0x303040;
constexpr std::uint32_t kOn = 0x20A040;
constexpr std::uint32_t kOnHover = 0x40D060;
constexpr std::uint32_t kDisabled = 0x787878;

// Builds one look set, with an element per state whose image is given; an empty file name leaves
// that state out. For example, LookSet("CheckedStyle", "on.png", "onh.png") yields only a Normal
// and a Hover element inside CheckedStyle.
std::string LookSet(const std::string& element, const std::string& normal, const std::string& hover,
                    const std::string& pushed = "", const std::string& disable = "") {
    const auto look = [](const std::string& name, const std::string& file) {
        return file.empty()
                   ? std::string()
                   : "<" + name + "><Image file=\"" + file + "\"/><Font use=\"Text\"/>" +
                         "<TextColor red=\"250\" green=\"250\" blue=\"250\"/></" + name + ">";
    };
    return "<" + element + ">" + look("Normal", normal) + look("Hover", hover) +
           look("Pushed", pushed) + look("Disable", disable) + "</" + element + ">";
}

// The unchecked set has all four images but the checked set only normal and hover, so a disabled
// checked box falls back to kOn.
std::string Looks() {
    return LookSet("UnCheckedStyle", "off.png", "offh.png", "offp.png", "dis.png") +
           LookSet("CheckedStyle", "on.png", "onh.png");
}

// A 100-by-20 radio button at x 200 whose looks come from the RadioLook template; the test below
// expects "Group" to start a new group, giving A to C and D to E.
std::string Radio(const std::string& name, int y, const std::string& style) {
    return "<RadioButton name=\"" + name + "\" template=\"RadioLook\" style=\"" + style + "\">" +
           RangeXml(200, y, 100, 20) + "<Text>" + name + "</Text></RadioButton>";
}

class Checks : public ControlTest {
protected:
    // Check boxes carry their looks inline, while the radio buttons take them from the RadioLook
    // template, and "Ticked" and the group leaders start checked through their style.
    void SetUp() override {
        ControlTest::SetUp();
        const std::string controls =
            "<CheckBox name=\"Check\">" + RangeXml(20, 50, 140, 20) + Looks() +
            "<Text>Keep seeding</Text></CheckBox>" +
            "<CheckBox name=\"Ticked\" style=\"Checked\">" + RangeXml(20, 80, 140, 20) + Looks() +
            "</CheckBox>" + Radio("A", 50, "Group, Checked") + Radio("B", 75, "") +
            Radio("C", 100, "") + Radio("D", 125, "Group, Checked") + Radio("E", 150, "");
        UseControlSkin("<RadioButton name=\"RadioLook\">" + Looks() + "</RadioButton>" +
                           Frame("Panel", controls),
                       {{"off.png", SolidPng(kOff, 14, 14)},
                        {"offh.png", SolidPng(kOffHover, 14, 14)},
                        {"offp.png", SolidPng(kOffPushed, 14, 14)},
                        {"on.png", SolidPng(kOn, 14, 14)},
                        {"onh.png", SolidPng(kOnHover, 14, 14)},
                        {"dis.png", SolidPng(kDisabled, 14, 14)}});
    }

    // The middle of a control's box image on the screen.
    static POINT Box(TestDialog& dialog, const char16_t* name) {
        const RECT rect = dialog.ScreenRect(name);
        // 7 is half the 14-pixel width of the box images, so this is their centre column.
        return POINT{rect.left + 7, (rect.top + rect.bottom) / 2};
    }

    static LRESULT State(TestDialog& dialog, const char16_t* name) {
        return dialog.Control(name)->SendMessageW(UIM_CHECK_GETSTATE, 0, 0);
    }
};

TEST_F(Checks, CheckBoxTogglesAndTellsItsParentWithEveryLook) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        const POINT box = Box(dialog, u"Check");
        ASSERT_TRUE(Shows(box.x, box.y, kOff));
        EXPECT_EQ(State(dialog, u"Ticked"), UICS_CHECKED);
        EXPECT_EQ(State(dialog, u"Check"), UICS_UNCHECKED);

        // Hovering, pressing and releasing walks the box through three looks; the release checks
        // it, so the last shows the checked hover image.
        input.MoveTo(box.x, box.y);
        EXPECT_TRUE(Shows(box.x, box.y, kOffHover));
        input.Button(true);
        EXPECT_TRUE(Shows(box.x, box.y, kOffPushed));
        input.Button(false);
        EXPECT_TRUE(Shows(box.x, box.y, kOnHover));
        // The second click unchecks it again, which is why two notifications are awaited.
        input.Click(box.x, box.y);
        ASSERT_TRUE(PumpUntil([&] { return dialog.Count(UIM_CHECK_CLICKED) == 2; }));
        const auto clicks = dialog.Of(UIM_CHECK_CLICKED);
        // wParam carries the sender's name as a UTF-16 pointer and lParam the new state.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(clicks[0].wParam)), u"Check");
        EXPECT_EQ(clicks[0].lParam, static_cast<LPARAM>(UICS_CHECKED));
        EXPECT_EQ(clicks[1].lParam, static_cast<LPARAM>(UICS_UNCHECKED));
        EXPECT_EQ(State(dialog, u"Check"), UICS_UNCHECKED);

        // Set by message: only the state changes, nobody is told.
        dialog.Control(u"Check")->SendMessageW(UIM_CHECK_SETSTATE, UICS_CHECKED, 0);
        // The pointer leaves so the normal look shows rather than the hover one.
        input.MoveTo(kEmptySpot.x, kEmptySpot.y);
        EXPECT_TRUE(Shows(box.x, box.y, kOn));
        EXPECT_EQ(dialog.Count(UIM_CHECK_CLICKED), 2u);
        // Disabled: the set's disabled look, or its normal look when it has none.
        dialog.Control(u"Check")->EnableWindow(0);
        // Still checked, and the checked set has no Disable image, so its normal look stays.
        EXPECT_TRUE(Shows(box.x, box.y, kOn));
        dialog.Control(u"Check")->SendMessageW(UIM_CHECK_SETSTATE, UICS_UNCHECKED, 0);
        EXPECT_TRUE(Shows(box.x, box.y, kDisabled));
        // A disabled box ignores the click, so the count stays at the two from before.
        input.Click(box.x, box.y);
        ASSERT_TRUE(Settle(input, dialog));
        EXPECT_EQ(dialog.Count(UIM_CHECK_CLICKED), 2u);
        dialog.Destroy();
    });
}

// With the focus the box shows its own set's hover look, and Space toggles it like a click. Once
// the pointer is on it too, it shows the hover look of the state a click would give, so a checked
// box shows kOffHover.
TEST_F(Checks, FocusedCheckBoxTogglesWithSpaceAndPreviewsTheOtherStateUnderThePointer) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        const POINT box = Box(dialog, u"Check");
        ASSERT_TRUE(Shows(box.x, box.y, kOff));
        dialog.Control(u"Check")->SetFocus();
        // With the focus, the hover look of its own set.
        EXPECT_TRUE(Shows(box.x, box.y, kOffHover));
        input.Tap(XK_space);
        ASSERT_TRUE(PumpUntil([&] { return dialog.Count(UIM_CHECK_CLICKED) == 1; }));
        EXPECT_EQ(State(dialog, u"Check"), UICS_CHECKED);
        EXPECT_TRUE(Shows(box.x, box.y, kOnHover));
        // The pointer on it as well: what a click would make of it.
        input.MoveTo(box.x, box.y);
        EXPECT_TRUE(Shows(box.x, box.y, kOffHover));
        dialog.Destroy();
    });
}

TEST_F(Checks, RadioGroupsFollowCreationOrderAndCheckingOneUnchecksItsGroup) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        for (const char16_t* name : {u"A", u"B", u"C", u"D", u"E"}) {
            ASSERT_NE(dialog.Control(name), nullptr);
        }
        // B starts unchecked, and clicking it should check it and uncheck A, its group's checked
        // member.
        const POINT b = Box(dialog, u"B");
        ASSERT_TRUE(Shows(b.x, b.y, kOff));
        input.Click(b.x, b.y);
        ASSERT_TRUE(PumpUntil([&] { return dialog.Commands().size() == 1; }));
        EXPECT_EQ(dialog.Commands()[0], u"B");
        const struct {
            const char16_t* name;
            LRESULT state;
        } kExpected[] = {{u"A", UICS_UNCHECKED},
                         {u"B", UICS_CHECKED},
                         {u"C", UICS_UNCHECKED},
                         {u"D", UICS_CHECKED}, // a group of its own
                         {u"E", UICS_UNCHECKED}};
        for (const auto& radio : kExpected) {
            // The name's first character is printed so a failing row can be told apart.
            EXPECT_EQ(State(dialog, radio.name), radio.state) << static_cast<char>(radio.name[0]);
        }
        const POINT a = Box(dialog, u"A");
        // The pointer leaves first, so A shows its plain unchecked look rather than a hover one.
        input.MoveTo(kEmptySpot.x, kEmptySpot.y);
        EXPECT_TRUE(Shows(a.x, a.y, kOff));
        // Clicking the checked one again changes nothing and tells nobody.
        input.Click(b.x, b.y);
        ASSERT_TRUE(Settle(input, dialog));
        EXPECT_EQ(dialog.Commands().size(), 1u);
        EXPECT_EQ(dialog.Count(UIM_RADIOCHECKED), 1u);
        dialog.Destroy();
    });
}

} // namespace
} // namespace uitest
