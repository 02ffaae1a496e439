// Trees against a real X server: items inserted, related and deleted by message, items written
// in the skin, and the mouse, the keys and the scroll bar at work on the rows.

#include "ControlTestKit.h"

#include <X11/keysym.h>

namespace uitest {
namespace {

using namespace BrimbleUI;

constexpr std::uint32_t kTreeBack = 0x202028;
constexpr std::uint32_t kSelectBack = 0x2850C8;
constexpr int kRow = 22;

class Trees : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        const std::string tree =
            "<Tree name=\"Sections\">" + RangeXml(20, 50, 200, 5 * kRow) +
            SolidBackground(kTreeBack) +
            "<Font use=\"Text\"/><ColorList><Color name=\"Normal\" red=\"220\" green=\"220\" "
            "blue=\"220\"/><Color name=\"SelectBack\" red=\"40\" green=\"80\" blue=\"200\"/>"
            "</ColorList><Scroll name=\"Bar\"><Range><Size cx=\"10\" cy=\"110\"/><Anchors>"
            "<Anchor position=\"RightTop\" aimPosition=\"RightTop\"/></Anchors></Range><Back>"
            "<Normal file=\"bb.png\"/></Back><Top><Normal file=\"ar.png\"/></Top><Bottom>"
            "<Normal file=\"ar.png\"/></Bottom><Slider><Normal file=\"th.png\"/></Slider>"
            "</Scroll><Item text=\"Games\"><Item text=\"Ashmoor\" value=\"7\"/><Item "
            "text=\"Quarrow\"/></Item><Item text=\"Settings\" expanded=\"true\"><Item "
            "text=\"Network\"><Item text=\"Ports\"/></Item><Item text=\"Disk\"/></Item>"
            "<Item text=\"About\"/></Tree>";
        UseControlSkin(Frame("Panel", tree), {{"bb.png", SolidPng(0x505050)},
                                              {"ar.png", SolidPng(0xC83228, 10, 10)},
                                              {"th.png", SolidPng(0xE0E0E0)}});
    }

    static std::u16string TextOf(IWindow* tree, TreeItem item) {
        const auto* text =
            reinterpret_cast<const char16_t*>(tree->SendMessageW(UIM_TREE_GETITEMTEXT, item, 0));
        return text != nullptr ? text : u"<none>";
    }
    static TreeItem Get(IWindow* tree, WPARAM relation, TreeItem item = UITI_ROOT) {
        return static_cast<TreeItem>(
            tree->SendMessageW(UIM_TREE_GETITEM, relation, static_cast<LPARAM>(item)));
    }
    // The texts of a branch's items in order (the top level for UITI_ROOT).
    static std::vector<std::u16string> Branch(IWindow* tree, TreeItem parent) {
        std::vector<std::u16string> texts;
        for (TreeItem item = parent == UITI_ROOT ? Get(tree, UITG_FIRST)
                                                 : Get(tree, UITG_CHILD, parent);
             item != UITI_ROOT; item = Get(tree, UITG_NEXT, item)) {
            texts.push_back(TextOf(tree, item));
        }
        return texts;
    }
    // What the tree told its parent: (what, item text).
    static std::vector<std::pair<WPARAM, std::u16string>> Told(TestDialog& dialog, IWindow* tree) {
        std::vector<std::pair<WPARAM, std::u16string>> told;
        for (const Seen& seen : dialog.Of(UIM_TREE_NOTIFY)) {
            told.emplace_back(seen.wParam, TextOf(tree, static_cast<TreeItem>(seen.lParam)));
        }
        return told;
    }
    // A point on a visible row, `x` from the tree's left edge.
    static POINT RowPoint(int row, int x) {
        return POINT{kLeft + 20 + x, kTop + 50 + row * kRow + kRow / 2};
    }
};

TEST_F(Trees, ItemsAreInsertedRelatedAndDeletedWithTheirBranches) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* tree = dialog.Control(u"Sections");
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(Branch(tree, UITI_ROOT),
                  (std::vector<std::u16string>{u"Games", u"Settings", u"About"}));
        const TreeItem games = Get(tree, UITG_FIRST);
        EXPECT_EQ(Branch(tree, games), (std::vector<std::u16string>{u"Ashmoor", u"Quarrow"}));
        EXPECT_EQ(tree->SendMessageW(UIM_TREE_GETITEMDATA, Get(tree, UITG_CHILD, games), 0), 7);
        // Inserted after a sibling, or last.
        const TreeItem ashmoor = Get(tree, UITG_CHILD, games);
        const TreeItemInfo between{games, ashmoor, u"Brimble", nullptr, nullptr, nullptr, 3};
        const auto brimble = static_cast<TreeItem>(
            tree->SendMessageW(UIM_TREE_INSERTITEM, 0, reinterpret_cast<LPARAM>(&between)));
        ASSERT_NE(brimble, UITI_ROOT);
        EXPECT_EQ(Branch(tree, games),
                  (std::vector<std::u16string>{u"Ashmoor", u"Brimble", u"Quarrow"}));
        EXPECT_EQ(Get(tree, UITG_PARENT, brimble), games);
        EXPECT_EQ(Get(tree, UITG_PREVIOUS, brimble), ashmoor);
        // Under an item that does not exist: nothing.
        const TreeItemInfo orphan{9999, UITI_ROOT, u"Lost", nullptr, nullptr, nullptr, 0};
        EXPECT_EQ(tree->SendMessageW(UIM_TREE_INSERTITEM, 0, reinterpret_cast<LPARAM>(&orphan)), 0);

        // Selecting an item opens its branch; deleting the branch takes the selection away.
        EXPECT_EQ(tree->SendMessageW(UIM_TREE_SELECT, brimble, 0), 0);
        EXPECT_EQ(Get(tree, UITG_SELECTED), brimble);
        tree->SendMessageW(UIM_TREE_DELETEITEM, games, 0);
        EXPECT_EQ(Get(tree, UITG_SELECTED), UITI_ROOT);
        EXPECT_EQ(TextOf(tree, brimble), u"<none>");
        EXPECT_EQ(Branch(tree, UITI_ROOT), (std::vector<std::u16string>{u"Settings", u"About"}));
        tree->SendMessageW(UIM_TREE_DELETEITEM, UITI_ROOT, 0);
        EXPECT_EQ(Get(tree, UITG_FIRST), UITI_ROOT);
        // Programs do not hear of their own changes.
        EXPECT_EQ(dialog.Count(UIM_TREE_NOTIFY), 0u);
        dialog.Destroy();
    });
}

TEST_F(Trees, MouseAndKeysSelectExpandAndActivateRows) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* tree = dialog.Control(u"Sections");
        IWindow* bar = tree->GetChild(u"Bar");
        ASSERT_NE(bar, nullptr);
        // Rows: Games, Settings, Network, Disk, About: five fit, no bar.
        const POINT settings = RowPoint(1, 100);
        ASSERT_TRUE(Shows(settings.x, settings.y, kTreeBack));
        EXPECT_EQ(bar->IsWindowVisible(), 0);
        // A click on the box of Games opens it: seven rows, the bar shows.
        const POINT gamesBox = RowPoint(0, 8);
        input.Click(gamesBox.x, gamesBox.y);
        ASSERT_TRUE(PumpUntil([&] { return bar->IsWindowVisible() == 1; }));
        // A click on a row's text selects it.
        const POINT ashmoor = RowPoint(1, 36);
        input.Click(ashmoor.x, ashmoor.y);
        ASSERT_TRUE(PumpUntil([&] { return dialog.Count(UIM_TREE_NOTIFY) == 2; }));
        EXPECT_TRUE(Shows(ashmoor.x, ashmoor.y - 8, kSelectBack));
        // Keys: Down to Quarrow, Left to Games, Left closes Games, Down to Settings, Right to
        // Network (Settings is open), Right opens Network, Enter activates it.
        for (unsigned long key :
             {XK_Down, XK_Left, XK_Left, XK_Down, XK_Right, XK_Right, XK_Return}) {
            input.Tap(key);
        }
        ASSERT_TRUE(PumpUntil([&] { return dialog.Count(UIM_TREE_NOTIFY) == 9; }));
        EXPECT_EQ(Told(dialog, tree), (std::vector<std::pair<WPARAM, std::u16string>>{
                                          {UITN_EXPANDED, u"Games"},
                                          {UITN_SELCHANGED, u"Ashmoor"},
                                          {UITN_SELCHANGED, u"Quarrow"},
                                          {UITN_SELCHANGED, u"Games"},
                                          {UITN_COLLAPSED, u"Games"},
                                          {UITN_SELCHANGED, u"Settings"},
                                          {UITN_SELCHANGED, u"Network"},
                                          {UITN_EXPANDED, u"Network"},
                                          {UITN_ACTIVATE, u"Network"},
                                      }));
        dialog.Destroy();
    });
}

} // namespace
} // namespace uitest
