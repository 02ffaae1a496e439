// Combo boxes against a real X server: the drop-down in a window of its own, choosing an item
// (its text replaces the edit part's), outside clicks, read-only edit parts that open the list,
// keys, and the items that go away under a selection.

#include "ControlTestKit.h"

#include <X11/keysym.h>

namespace uitest {
namespace {

using namespace BrimbleUI;

constexpr std::uint32_t kEditBack = 0x303038;
constexpr std::uint32_t kListBack = 0x202060;
constexpr std::uint32_t kSelectBar = 0x2850C8;
constexpr std::uint32_t kButton = 0xC83228;

std::string Parts(int options, bool withList = true) {
    std::string items = "<Option>";
    for (int i = 0; i < options; ++i) {
        items += "<Text text=\"Choice " + std::to_string(i) + "\"/>";
    }
    items += "</Option>";
    return "<Edit name=\"EditPart\"><Range><Size cx=\"136\" cy=\"24\"/><Anchors><Anchor "
           "position=\"LeftTop\" aimPosition=\"LeftTop\"/></Anchors></Range><Background><Normal>"
           "<Solid red=\"48\" green=\"48\" blue=\"56\"/></Normal></Background><Font use=\"Text\"/>"
           "<TextColor red=\"240\" green=\"240\" blue=\"240\"/><Marge left=\"4\" top=\"4\"/></Edit>"
           "<Button name=\"ButtonPart\"><Range><Size cx=\"24\" cy=\"24\"/><Anchors><Anchor "
           "position=\"RightTop\" aimPosition=\"RightTop\"/></Anchors></Range><Normal>"
           "<Background><Solid red=\"200\" green=\"50\" blue=\"40\"/></Background></Normal>"
           "</Button>" +
           (withList ? "<ListBox name=\"ListPart\" style=\"Fix, MaxHeight\">" +
                           SolidBackground(kListBack) +
                           "<SelectBar><Solid red=\"40\" green=\"80\" blue=\"200\"/></SelectBar>"
                           "<Font use=\"Text\"/><TextColor><Normal red=\"220\" green=\"220\" "
                           "blue=\"220\"/><Select red=\"255\" green=\"255\" blue=\"255\"/>"
                           "</TextColor><Item hegiht=\"20\"/><MaxHeight value=\"100\"/>" +
                           items + "</ListBox>"
                     : std::string());
}

std::string Combo(const std::string& name, const std::string& style, int y, int options,
                  bool withList = true) {
    return "<ComboBox name=\"" + name + "\" style=\"" + style + "\">" + RangeXml(20, y, 160, 24) +
           Parts(options, withList) + "</ComboBox>";
}

class Combos : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        UseControlSkin(
            Frame("Panel", Combo("Pick", "DropDown", 50, 3) + Combo("Fixed", "DropList", 200, 2) +
                               Combo("Empty", "", 240, 0) + Combo("Broken", "", 270, 2, false)));
    }

    static std::u16string TextOf(IWindow* window) {
        const auto length = static_cast<size_t>(window->SendMessageW(UIM_GETTEXTLENGTH, 0, 0));
        std::u16string text(length + 1, u'\0');
        window->SendMessageW(UIM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()));
        text.resize(length);
        return text;
    }
    static IWindow* ListOf(IWindow* combo) {
        IWindow* list = nullptr;
        combo->SendMessageW(UIM_COMBO_GETLIST, 0, reinterpret_cast<LPARAM>(&list));
        return list;
    }
    // The codes of the WM_COMMAND notifications a combo box sent, in order.
    static std::vector<WPARAM> Told(TestDialog& dialog, const std::u16string& name) {
        std::vector<WPARAM> codes;
        for (const Seen& seen : dialog.Of(WM_COMMAND)) {
            if (seen.lParam != 0 && reinterpret_cast<const char16_t*>(seen.lParam) == name) {
                codes.push_back(seen.wParam);
            }
        }
        return codes;
    }
    // The middle of the drop-down's second row, below the combo box.
    static POINT SecondRow(TestDialog& dialog, const char16_t* combo) {
        const RECT rect = dialog.ScreenRect(combo);
        return POINT{rect.left + 120, rect.bottom + 30};
    }
    bool WaitShown(TestDialog& dialog, const char16_t* combo) {
        const RECT rect = dialog.ScreenRect(combo);
        return Shows(rect.left + 2, rect.top + 2, kEditBack) &&
               Shows(rect.right - 3, rect.top + 2, kButton);
    }
};

TEST_F(Combos, ChoosingAnItemReplacesTheEditTextBeforeTheParentHearsOfIt) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* combo = dialog.Control(u"Pick");
        ASSERT_NE(combo, nullptr);
        ASSERT_TRUE(WaitShown(dialog, u"Pick"));
        IWindow* list = ListOf(combo);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->IsWindowVisible(), 0);
        // Text goes to the edit part.
        combo->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"typed"));
        EXPECT_EQ(TextOf(combo), u"typed");
        const std::size_t toldBefore = Told(dialog, u"Pick").size();

        const RECT rect = dialog.ScreenRect(u"Pick");
        input.Click(rect.right - 8, rect.top + 8);
        const POINT row = SecondRow(dialog, u"Pick");
        ASSERT_TRUE(Shows(row.x, row.y, kListBack));
        // The drop-down fits its three rows, right below the combo box and as wide.
        RECT dropped{};
        list->GetWindowRect(&dropped);
        EXPECT_EQ(dropped, (RECT{rect.left, rect.bottom, rect.right, rect.bottom + 60}));
        input.Click(row.x, row.y);
        ASSERT_TRUE(PumpUntil([&] { return list->IsWindowVisible() == 0; }));
        EXPECT_EQ(TextOf(combo), u"Choice 1");
        // The edit part's changes (cleared, then filled) come first, then the choice.
        const std::vector<WPARAM> told = Told(dialog, u"Pick");
        EXPECT_EQ(
            std::vector<WPARAM>(told.begin() + static_cast<std::ptrdiff_t>(toldBefore), told.end()),
            (std::vector<WPARAM>{UICBN_EDITCHANGE, UICBN_EDITCHANGE, UICBN_SELCHANGE}));
        // Opened again, the chosen row is the selected one.
        input.Click(rect.right - 8, rect.top + 8);
        EXPECT_TRUE(Shows(row.x, row.y, kSelectBar));
        dialog.Destroy();
    });
}

TEST_F(Combos, TheDropDownClosesOnAnOutsideClickAndEmptyListsNeverOpen) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        ASSERT_TRUE(WaitShown(dialog, u"Pick"));
        IWindow* list = ListOf(dialog.Control(u"Pick"));
        const RECT rect = dialog.ScreenRect(u"Pick");
        input.Click(rect.right - 8, rect.top + 8);
        ASSERT_TRUE(PumpUntil([&] { return list->IsWindowVisible() == 1; }));
        input.Click(kEmptySpot.x, kEmptySpot.y);
        ASSERT_TRUE(PumpUntil([&] { return list->IsWindowVisible() == 0; }));

        // A read-only edit part opens the list as the button does.
        ASSERT_TRUE(WaitShown(dialog, u"Fixed"));
        IWindow* fixedList = ListOf(dialog.Control(u"Fixed"));
        const RECT fixed = dialog.ScreenRect(u"Fixed");
        input.Click(fixed.left + 30, fixed.top + 8);
        ASSERT_TRUE(PumpUntil([&] { return fixedList->IsWindowVisible() == 1; }));
        input.Click(fixed.left + 30, fixed.top + 8);
        ASSERT_TRUE(PumpUntil([&] { return fixedList->IsWindowVisible() == 0; }));

        // Nothing to choose: the button does nothing.
        const RECT empty = dialog.ScreenRect(u"Empty");
        input.Click(empty.right - 8, empty.top + 8);
        ASSERT_TRUE(Settle(input, dialog));
        EXPECT_EQ(ListOf(dialog.Control(u"Empty"))->IsWindowVisible(), 0);
        // Without a list there is no combo box.
        EXPECT_EQ(dialog.Control(u"Broken"), nullptr);
        dialog.Destroy();
    });
}

TEST_F(Combos, KeysChooseItemsAndOpenAndCloseTheList) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        ASSERT_TRUE(WaitShown(dialog, u"Fixed"));
        IWindow* combo = dialog.Control(u"Fixed");
        IWindow* list = ListOf(combo);
        ASSERT_TRUE(Settle(input, dialog));
        // The combo box passes the focus on to its edit part.
        combo->SetFocus();
        IWindow* edit = nullptr;
        combo->SendMessageW(UIM_COMBO_GETEDIT, 0, reinterpret_cast<LPARAM>(&edit));
        ASSERT_TRUE(PumpUntil([&] { return dialog.GetFocus() == edit; }));
        input.Tap(XK_Down);
        ASSERT_TRUE(PumpUntil([&] { return TextOf(combo) == u"Choice 0"; }));
        input.Tap(XK_Down);
        ASSERT_TRUE(PumpUntil([&] { return TextOf(combo) == u"Choice 1"; }));
        input.Tap(XK_Down); // the last one stays
        input.Tap(XK_Up);
        ASSERT_TRUE(PumpUntil([&] { return TextOf(combo) == u"Choice 0"; }));
        input.Tap(XK_F4);
        ASSERT_TRUE(PumpUntil([&] { return list->IsWindowVisible() == 1; }));
        input.Tap(XK_Escape);
        ASSERT_TRUE(PumpUntil([&] { return list->IsWindowVisible() == 0; }));

        // The chosen item deleted: the list has no selection left, and a choice reported now
        // takes nothing.
        list->SendMessageW(UIM_LIST_DELETEITEM, 0, 0);
        EXPECT_EQ(list->SendMessageW(UIM_LIST_GETSEL, 0, 0), -1);
        combo->SendMessageW(WM_COMMAND, UILN_SELCHANGE, reinterpret_cast<LPARAM>(u"ListPart"));
        EXPECT_EQ(TextOf(combo), u"Choice 0");
        dialog.Destroy();
    });
}

} // namespace
} // namespace uitest
