// List boxes against a real X server: items and their indices (also when items go), rows drawn
// with the selection bar, clicks, keys and the wheel, the scroll bar child, lists that fit their
// items, and check marks.

#include "ControlTestKit.h"

#include <X11/keysym.h>

namespace uitest {
namespace {

using namespace BrimbleUI;

constexpr std::uint32_t kListBack = 0x202028;
constexpr std::uint32_t kSelectBar = 0x2850C8;
constexpr std::uint32_t kCheckIcon = 0x20A040;
constexpr std::uint32_t kBarBack = 0x505050;
constexpr std::uint32_t kArrow = 0xC83228;
constexpr std::uint32_t kThumb = 0xE0E0E0;

// "Fruits": 150 × 120 at (20, 50), rows of 24 (five fit), a 12-pixel bar on its right.
constexpr int kX = 20;
constexpr int kY = 50;
constexpr int kRow = 24;

std::string Options(int count) {
    std::string options = "<Option>";
    for (int i = 0; i < count; ++i) {
        options += "<Text text=\"Item " + std::to_string(i) + "\" value=\"" +
                   std::to_string(i * 10) + "\"/>";
    }
    return options + "</Option>";
}

std::string ListXml(const std::string& name, const std::string& style, int x, int y, int height,
                    int options, const std::string& extra = "") {
    return "<ListBox name=\"" + name + "\" style=\"" + style + "\">" + RangeXml(x, y, 150, height) +
           SolidBackground(kListBack) +
           "<SelectBar><Solid red=\"40\" green=\"80\" blue=\"200\"/></SelectBar>"
           "<CheckIcon><Solid red=\"32\" green=\"160\" blue=\"64\"/></CheckIcon>"
           "<Font use=\"Text\"/><TextColor><Normal red=\"200\" green=\"200\" blue=\"200\"/>"
           "<Select red=\"255\" green=\"255\" blue=\"255\"/></TextColor><Item hegiht=\"24\"/>"
           "<Scroll name=\"Bar\"><Range><Size cx=\"12\" cy=\"" +
           std::to_string(height) +
           "\"/><Anchors><Anchor position=\"RightTop\" aimPosition=\"RightTop\"/></Anchors>"
           "</Range><Back><Normal file=\"bb.png\"/></Back><Top><Normal file=\"ar.png\"/></Top>"
           "<Bottom><Normal file=\"ar.png\"/></Bottom><Slider><Normal file=\"th.png\"/></Slider>"
           "</Scroll>" +
           extra + Options(options) + "</ListBox>";
}

class Lists : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        const std::string controls =
            ListXml("Fruits", "", kX, kY, 120, 8) +
            ListXml("Fitted", "Fix, MaxHeight", 200, kY, 10, 3,
                    "<Marge left=\"2\" right=\"3\" top=\"4\" bottom=\"5\"/><MaxHeight "
                    "value=\"60\"/>") +
            ListXml("Checks", "Multiple", 200, 150, 72, 3);
        UseControlSkin(Frame("Panel", controls), {{"bb.png", SolidPng(kBarBack)},
                                                  {"ar.png", SolidPng(kArrow, 12, 12)},
                                                  {"th.png", SolidPng(kThumb)}});
    }

    // A point on a visible row of "Fruits", right of its text and left of the scroll bar.
    static POINT RowPoint(int visibleRow) {
        return POINT{kLeft + kX + 120, kTop + kY + visibleRow * kRow + kRow / 2};
    }
    static LRESULT Selected(IWindow* list) { return list->SendMessageW(UIM_LIST_GETSEL, 0, 0); }
    static std::u16string TextOf(IWindow* list, WPARAM index) {
        const auto* text =
            reinterpret_cast<const char16_t*>(list->SendMessageW(UIM_LIST_GETITEMTEXT, index, 0));
        return text != nullptr ? text : u"<none>";
    }
    static std::size_t SelectionChanges(TestDialog& dialog) {
        std::size_t changes = 0;
        for (const Seen& seen : dialog.Of(WM_COMMAND)) {
            changes += seen.wParam == UILN_SELCHANGE ? 1 : 0;
        }
        return changes;
    }
};

TEST_F(Lists, ItemsKeepTheirIndicesAndTheSelectionNeverPointsPastTheEnd) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* list = dialog.Control(u"Fruits");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->SendMessageW(UIM_LIST_GETCOUNT, 0, 0), 8);
        EXPECT_EQ(TextOf(list, 7), u"Item 7");
        EXPECT_EQ(list->SendMessageW(UIM_LIST_GETITEMDATA, 3, 0), 30);
        EXPECT_EQ(Selected(list), -1);

        // Appended (an index outside the list) or inserted before an index.
        const ListItemInfo last{99, u"Last", nullptr};
        EXPECT_EQ(list->SendMessageW(UIM_LIST_ADDITEM, 0, reinterpret_cast<LPARAM>(&last)), 8);
        list->SendMessageW(UIM_LIST_SETSEL, 5, 0);
        const ListItemInfo first{0, u"First", nullptr};
        EXPECT_EQ(list->SendMessageW(UIM_LIST_ADDITEM, 0, reinterpret_cast<LPARAM>(&first)), 0);
        EXPECT_EQ(Selected(list), 6); // still "Item 5"
        EXPECT_EQ(TextOf(list, 6), u"Item 5");

        // Out of range: nothing, and no text.
        EXPECT_EQ(list->SendMessageW(UIM_LIST_SETITEMDATA, 10, 1), 0);
        EXPECT_EQ(list->SendMessageW(UIM_LIST_GETITEMTEXT, 10, 0), 0);
        EXPECT_EQ(list->SendMessageW(UIM_LIST_SETITEMIMAGE, 10, reinterpret_cast<LPARAM>(u"x")), 0);

        // Deleting before the selection moves it with its item; deleting it clears it.
        const struct {
            LPARAM deleted;
            LRESULT selectedAfter;
        } kCases[] = {{0, 5}, {10, 5}, {-1, 5}, {5, -1}};
        for (const auto& step : kCases) {
            list->SendMessageW(UIM_LIST_DELETEITEM, 0, step.deleted);
            EXPECT_EQ(Selected(list), step.selectedAfter) << "after deleting " << step.deleted;
        }
        ASSERT_EQ(list->SendMessageW(UIM_LIST_GETCOUNT, 0, 0), 8);
        // The last item selected and deleted: no index past the end remains.
        list->SendMessageW(UIM_LIST_SETSEL, 7, 0);
        list->SendMessageW(UIM_LIST_DELETEITEM, 0, 7);
        EXPECT_EQ(Selected(list), -1);
        list->SendMessageW(UIM_LIST_SETSEL, 100, 0);
        EXPECT_EQ(Selected(list), -1);
        // Programs do not hear of their own changes.
        EXPECT_EQ(SelectionChanges(dialog), 0u);
        dialog.Destroy();
    });
}

TEST_F(Lists, ClicksSelectRowsAndTheParentHearsOfChangesOnly) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* list = dialog.Control(u"Fruits");
        const POINT second = RowPoint(1);
        ASSERT_TRUE(Shows(second.x, second.y, kListBack));
        input.Click(second.x, second.y);
        ASSERT_TRUE(PumpUntil([&] { return SelectionChanges(dialog) == 1; }));
        EXPECT_EQ(Selected(list), 1);
        EXPECT_TRUE(Shows(second.x, second.y, kSelectBar));
        // The same row again: nothing new.
        input.Click(second.x, second.y);
        ASSERT_TRUE(Settle(input, dialog));
        EXPECT_EQ(SelectionChanges(dialog), 1u);
        // Pressed on one row and released on another: no click.
        const POINT fourth = RowPoint(3);
        input.MoveTo(RowPoint(2).x, RowPoint(2).y);
        input.Button(true);
        input.MoveTo(fourth.x, fourth.y);
        input.Button(false);
        ASSERT_TRUE(Settle(input, dialog));
        EXPECT_EQ(Selected(list), 1);
        // A right press selects at once.
        input.Click(fourth.x, fourth.y, 3);
        ASSERT_TRUE(PumpUntil([&] { return SelectionChanges(dialog) == 2; }));
        EXPECT_EQ(Selected(list), 3);
        EXPECT_TRUE(Shows(fourth.x, fourth.y, kSelectBar));
        EXPECT_EQ(PixelAt(second.x, second.y), kListBack);

        // The click gave it the focus: keys move the selection, scrolling to keep it in view.
        input.Tap(XK_Down);
        ASSERT_TRUE(PumpUntil([&] { return Selected(list) == 4; }));
        input.Tap(XK_End);
        ASSERT_TRUE(PumpUntil([&] { return Selected(list) == 7; }));
        // Item 7 is on the last visible row: the list scrolled down by three.
        EXPECT_TRUE(Shows(RowPoint(4).x, RowPoint(4).y, kSelectBar));
        EXPECT_EQ(
            dialog.Control(u"Fruits")->GetChild(u"Bar")->SendMessageW(UIM_SCROLL_GETPOS, 0, 0), 3);
        EXPECT_EQ(SelectionChanges(dialog), 4u);
        dialog.Destroy();
    });
}

TEST_F(Lists, TheScrollBarShowsWhileRowsDoNotFitAndScrollingStaysInRange) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* list = dialog.Control(u"Fruits");
        IWindow* bar = list->GetChild(u"Bar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->IsWindowVisible(), 1);
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_GETMAX, 0, 0), 8);
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_GETPAGE, 0, 0), 5);
        list->SendMessageW(UIM_LIST_SETSEL, 0, 0);
        const POINT top = RowPoint(0);
        ASSERT_TRUE(Shows(top.x, top.y, kSelectBar));

        // Scroll codes move the first visible row, within 0 .. 8 - 5.
        const struct {
            unsigned code;
            int position;
            LRESULT top;
        } kCases[] = {{SB_LINEDOWN, 0, 1},  {SB_PAGEDOWN, 0, 2},      {SB_THUMBTRACK, 9, 3},
                      {SB_LINEUP, 0, 2},    {SB_PAGEUP, 0, 1},        {SB_BOTTOM, 0, 3},
                      {SB_ENDSCROLL, 0, 3}, {SB_THUMBPOSITION, 1, 1}, {SB_TOP, 0, 0},
                      {SB_LINEUP, 0, 0}};
        for (const auto& step : kCases) {
            list->SendMessageW(WM_VSCROLL, (static_cast<WPARAM>(step.position) << 16) | step.code,
                               reinterpret_cast<LPARAM>(bar));
            EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_GETPOS, 0, 0), step.top) << "code " << step.code;
        }
        // The wheel scrolls by a row; the selected first item leaves the view.
        input.MoveTo(top.x, top.y);
        input.Button(true, 5);
        input.Button(false, 5);
        ASSERT_TRUE(PumpUntil([&] { return bar->SendMessageW(UIM_SCROLL_GETPOS, 0, 0) == 1; }));
        EXPECT_TRUE(Shows(top.x, top.y, kListBack));
        // The bar's own arrow, answered by the list.
        const RECT listRect = dialog.ScreenRect(u"Fruits");
        input.Click(listRect.right - 6, listRect.bottom - 4);
        ASSERT_TRUE(PumpUntil([&] { return bar->SendMessageW(UIM_SCROLL_GETPOS, 0, 0) == 2; }));

        // Once every item fits, the bar goes and the list shows its start.
        for (int i = 0; i < 3; ++i) {
            list->SendMessageW(UIM_LIST_DELETEITEM, 0, 0);
        }
        EXPECT_EQ(bar->IsWindowVisible(), 0);
        list->SendMessageW(WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(bar));
        list->SendMessageW(UIM_LIST_SETSEL, 0, 0);
        EXPECT_TRUE(Shows(top.x, top.y, kSelectBar));
        EXPECT_EQ(TextOf(list, 0), u"Item 3");
        dialog.Destroy();
    });
}

TEST_F(Lists, FittedListsTakeTheSizeOfTheirItemsUpToTheirMaximumHeight) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* list = dialog.Control(u"Fitted");
        // Three items of 24 limited to 60, plus the margins; the width keeps the range's 150.
        RECT rect = dialog.ScreenRect(u"Fitted");
        EXPECT_EQ(RectHeight(rect), 60 + 4 + 5);
        EXPECT_EQ(RectWidth(rect), 150);
        list->SendMessageW(UIM_LIST_DELETEITEM, 0, 0);
        list->SendMessageW(UIM_LIST_DELETEITEM, 0, 0);
        rect = dialog.ScreenRect(u"Fitted");
        EXPECT_EQ(RectHeight(rect), 24 + 4 + 5);
        // A long item widens it.
        const ListItemInfo wide{-1, u"An item with a text far wider than the list", nullptr};
        list->SendMessageW(UIM_LIST_ADDITEM, 0, reinterpret_cast<LPARAM>(&wide));
        rect = dialog.ScreenRect(u"Fitted");
        EXPECT_GT(RectWidth(rect), 150);
        EXPECT_EQ(RectHeight(rect), 48 + 4 + 5);
        dialog.Destroy();
    });
}

TEST_F(Lists, MultipleListsToggleCheckMarks) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* list = dialog.Control(u"Checks");
        const RECT rect = dialog.ScreenRect(u"Checks");
        const POINT box{rect.left + 4, rect.top + kRow + kRow / 2};
        ASSERT_TRUE(Shows(box.x, box.y, kListBack));
        input.Click(box.x, box.y);
        ASSERT_TRUE(PumpUntil([&] { return list->SendMessageW(UIM_LIST_GETCHECK, 1, 0) == 1; }));
        EXPECT_TRUE(Shows(box.x, box.y, kCheckIcon));
        EXPECT_EQ(list->SendMessageW(UIM_LIST_GETCHECK, 0, 0), 0);
        // Space toggles the selected row's mark.
        input.Tap(XK_space);
        ASSERT_TRUE(PumpUntil([&] { return list->SendMessageW(UIM_LIST_GETCHECK, 1, 0) == 0; }));
        dialog.Destroy();
    });
}

} // namespace
} // namespace uitest
