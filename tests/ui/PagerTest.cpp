// Page turners against a real X server, in a dialog that keeps the page count: the count asked
// for on creation, arrows that ask the dialog to turn and are disabled at the ends, and keys.

#include "ControlTestKit.h"

#include <X11/keysym.h>

namespace uitest {
namespace {

using namespace BrimbleUI;

constexpr std::uint32_t kArrow = 0x28B43C;
constexpr std::uint32_t kArrowDisabled = 0x787878;

class Pagers : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        const auto arrow = [](const std::string& name, const std::string& position, int x) {
            return "<" + name + "><Anchor position=\"" + position + "\"/><Offset x=\"" +
                   std::to_string(x) + "\" y=\"0\"/>" + ImageLook("Normal", "arrow.png") +
                   ImageLook("Disable", "off.png") + "</" + name + ">";
        };
        const std::string pager = "<PagerCtrl name=\"Pages\" style=\"Center, VCenter\">" +
                                  RangeXml(20, 50, 200, 24) + SolidBackground(0x303038) +
                                  "<Font use=\"Text\"/><TextColor red=\"240\" green=\"240\" "
                                  "blue=\"240\"/>" +
                                  arrow("Left", "LeftCenter", 2) +
                                  arrow("Right", "RightCenter", -2) + "</PagerCtrl>";
        UseControlSkin(Frame("Panel", pager), {{"arrow.png", SolidPng(kArrow, 16, 16)},
                                               {"off.png", SolidPng(kArrowDisabled, 16, 16)}});
    }
};

TEST_F(Pagers, ArrowsAskTheDialogToTurnAndRestAtTheEnds) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        // Created, it asked the dialog for the page count.
        EXPECT_EQ(dialog.Count(UIM_PAGERINIT), 1u);
        const RECT rect = dialog.ScreenRect(u"Pages");
        const POINT left{rect.left + 10, (rect.top + rect.bottom) / 2};
        const POINT right{rect.right - 10, left.y};
        // Page 1 of 20: back is disabled, forward is not.
        ASSERT_TRUE(Shows(left.x, left.y, kArrowDisabled));
        EXPECT_TRUE(Shows(right.x, right.y, kArrow));
        input.Click(left.x, left.y);
        ASSERT_TRUE(Settle(input, dialog));
        EXPECT_EQ(dialog.Count(UIM_PAGERPREV), 0u);

        input.Click(right.x, right.y);
        ASSERT_TRUE(PumpUntil([&] { return dialog.CurPageIndex() == 1; }));
        EXPECT_TRUE(Shows(left.x, left.y, kArrow));
        input.Click(left.x, left.y);
        ASSERT_TRUE(PumpUntil([&] { return dialog.CurPageIndex() == 0; }));

        // With the focus, Right and Page Down turn forward; the last page stops the arrow.
        dialog.Control(u"Pages")->SetFocus();
        for (int i = 0; i < 25; ++i) {
            input.Tap(i % 2 == 0 ? XK_Right : XK_Next);
        }
        ASSERT_TRUE(PumpUntil([&] { return dialog.Count(UIM_PAGERNEXT) == 26; }));
        EXPECT_EQ(dialog.CurPageIndex(), 19u);
        EXPECT_TRUE(Shows(right.x, right.y, kArrowDisabled));
        dialog.Destroy();
    });
}

} // namespace
} // namespace uitest
