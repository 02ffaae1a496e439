// Containers and dialogs: reading definitions with their templates and style words, creating the
// window with its controls, the dialog's hit test, pages and close command, skin changes, and
// calls from other threads while the UI thread runs a nested loop.

#include "DialogTestSupport.h"
#include "SkinFixture.h"

#include "ui/framework/WndKernel.h"

#include <atomic>

namespace uitest {
namespace {

using namespace BrimbleUI;

// Positions a box of the given size with its left-top corner at (x, y) from the parent's left-top
// corner.
std::string Range(int x, int y, int width, int height) {
    return "<Range><Size cx=\"" + std::to_string(width) + "\" cy=\"" + std::to_string(height) +
           "\"/><Anchors><Anchor position=\"LeftTop\" aimPosition=\"LeftTop\"><Offset x=\"" +
           std::to_string(x) + "\" y=\"" + std::to_string(y) + "\"/></Anchor></Anchors></Range>";
}

// A 40-by-20 button whose normal background is the given image file.
std::string Button(const std::string& name, int x, int y, const std::string& image) {
    return "<Button name=\"" + name + "\">" + Range(x, y, 40, 20) +
           "<Normal><Background><Image file=\"" + image + "\"/></Background></Normal></Button>";
}

// Splits 0xRRGGBB into decimal channels, so 0x203040 gives red 32, green 48 and blue 64.
std::string Solid(std::uint32_t rgb) {
    return "<Background><Solid red=\"" + std::to_string(rgb >> 16) + "\" green=\"" +
           std::to_string(rgb >> 8 & 0xFF) + "\" blue=\"" + std::to_string(rgb & 0xFF) +
           "\"/></Background>";
}

// ---- definitions -------------------------------------------------------------------------------

TEST(ContainerDefinition, StyleWordsAreCommaSeparatedAndMatchedIgnoringCase) {
    TestDialog dialog;
    // Words are joined by commas only; each recognised word adds its own bit to the result.
    EXPECT_EQ(dialog.TranslateWndStyle(u"TopMost,CenterPos"), 0x48u);
    EXPECT_EQ(dialog.TranslateWndStyle(u" topmost ,\tCENTERPOS "), 0x48u);
    // A space does not separate words, so the whole string matches nothing and gives 0.
    EXPECT_EQ(dialog.TranslateWndStyle(u"TopMost CenterPos"), 0u);
    // The seven known words together give 0x7F, while "Bogus" and the empty entries add nothing.
    EXPECT_EQ(dialog.TranslateWndStyle(
                  u"NoAppWnd,MaxSize,Resizing,TopMost,AcceptFile,MinSize,CenterPos,Bogus,,"),
              0x7Fu);
    EXPECT_EQ(dialog.TranslateWndStyle(u""), 0u);
}

TEST(ContainerDefinition, TemplatesReplaceTheRangeAddStylesAndAppendControls) {
    // "Own" names "Base" as its template, so it should take Base's 50-by-60 range in place of its
    // own 30-by-40, add Resizing to TopMost, and get C after its own A and B.
    SkinFixture skin(
        {{"Frames.xml",
          SkinXml("<Frame name=\"Own\" style=\"TopMost\" template=\"Base\">" + Range(1, 2, 30, 40) +
                  "<Controls><Static name=\"A\"/>"
                  "<Button name=\"B\"/></Controls></Frame>"
                  "<Frame name=\"Base\" style=\"Resizing\">" +
                  Range(5, 6, 50, 60) +
                  "<Controls><Static name=\"C\"/></Controls>"
                  "</Frame>"
                  "<Frame name=\"Loop\" template=\"Back\"/>"
                  "<Frame name=\"Back\" template=\"Loop\"/>"
                  "<Frame name=\"Orphan\" template=\"Nowhere\"/>")}});
    Held<IXmlWndRes> res = skin.LoadRes(u"Frames.xml");
    TestDialog dialog;
    unsigned long style = 0;
    std::vector<IXmlNode*> controls;
    // The reader fills style and the list of control nodes and returns 1 on success.
    ASSERT_EQ(dialog.ParserFrame(res.get(), u"Frame", u"Own", style, &controls), 1);
    EXPECT_EQ(style, UIWS_TOPMOST | UIWS_RESIZING);
    ASSERT_EQ(controls.size(), 3u);
    EXPECT_EQ(std::u16string(controls[0]->GetAttribute(u"name", u"")), u"A");
    EXPECT_EQ(std::u16string(controls[2]->GetAttribute(u"name", u"")), u"C");
    ASSERT_NE(dialog.Range(), nullptr);
    RECT rect{};
    dialog.Range()->GetRect(nullptr, &rect);
    // Base's size wins over Own's 30-by-40.
    EXPECT_EQ(RectWidth(rect), 50);
    EXPECT_EQ(RectHeight(rect), 60);

    // A loop of templates and a missing one fail the read, and end.
    EXPECT_EQ(dialog.ParserFrame(res.get(), u"Frame", u"Loop", style, &controls), 0);
    EXPECT_EQ(dialog.ParserFrame(res.get(), u"Frame", u"Orphan", style, &controls), 0);
    EXPECT_EQ(dialog.ParserFrame(res.get(), u"Frame", u"Missing", style, &controls), 0);
}

// The dialog has 20 pages, and the index is clamped to 0 through 19, so 25 steps either way stop
// at the ends.
TEST(ContainerDefinition, PagesCountUpAndStopAtBothEnds) {
    TestDialog dialog;
    EXPECT_EQ(dialog.TotalPage(), 20u);
    for (int i = 0; i < 25; ++i) {
        dialog.ToNextPage();
    }
    EXPECT_EQ(dialog.CurPageIndex(), 19u);
    for (int i = 0; i < 25; ++i) {
        dialog.ToPrevPage();
    }
    EXPECT_EQ(dialog.CurPageIndex(), 0u);
}

// ---- windows -----------------------------------------------------------------------------------

constexpr RECT kWindow{100, 100, 300, 220};

class Containers : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The window is dark blue-grey 0x203040 and both buttons are pure green.
        UseSkin(Skin(0x203040, 0x00FF00));
    }

    // A dialog whose window and buttons show the given colours.
    static std::vector<PackageEntry> Skin(std::uint32_t window, std::uint32_t button) {
        // The unknown Gizmo element is skipped, so the frame yields three controls: Close, Other
        // and the Text static.
        return {{"Dialog.xml",
                 SkinXml("<Frame name=\"Main\" style=\"Resizing\">" + Solid(window) +
                         "<MinWidth cx=\"120\"/><MinHeight cy=\"80\"/><Controls>" +
                         Button("Close", 10, 50, "button.png") + "<Gizmo name=\"Unknown\"/>" +
                         Button("Other", 60, 50, "button.png") + "<Static name=\"Text\">" +
                         Range(10, 80, 100, 20) + "</Static>" + "</Controls></Frame>")},
                {"button.png", SolidPng(button)}};
    }

    // kWindow spans 100,100 to 300,220, a window 200 pixels wide and 120 high on the screen.
    static bool Open(TestDialog& dialog) {
        return dialog.Create(nullptr, &kWindow, u"Dialog.xml", u"Frame", u"Main", nullptr) != 0;
    }
};

TEST_F(Containers, CreateMakesTheControlsInOrderAndTellsTheProgramLast) {
    OnNewUiThread([&] {
        TestDialog dialog;
        size_t childrenAtInit = 0;
        dialog.handler = [&](std::uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == UIM_INITIALIZED) {
                // Counting the children when UIM_INITIALIZED arrives shows that all controls exist
                // before the program is told.
                childrenAtInit = AsKernel(dialog.m_pWnd)->Children().size();
            }
            return std::nullopt;
        };
        ASSERT_TRUE(Open(dialog));
        const auto& children = AsKernel(dialog.m_pWnd)->Children();
        ASSERT_EQ(children.size(), 3u);
        EXPECT_EQ(std::u16string(children[0]->GetName()), u"Close");
        EXPECT_EQ(std::u16string(children[1]->GetName()), u"Other");
        EXPECT_EQ(children[2]->ClassId(), static_cast<std::uint32_t>(UIWC_STATIC));
        EXPECT_EQ(childrenAtInit, 3u);
        ASSERT_EQ(dialog.Count(UIM_SETMINSIZE), 1u);
        // The minimum size from MinWidth and MinHeight is sent once, with the width in wParam and
        // the height in lParam.
        EXPECT_EQ(dialog.Of(UIM_SETMINSIZE)[0].wParam, 120u);
        EXPECT_EQ(dialog.Of(UIM_SETMINSIZE)[0].lParam, 80);
        EXPECT_EQ(dialog.GetStyle() & UIWS_RESIZING, UIWS_RESIZING);
        EXPECT_EQ(CBrimbleApp::Instance().GetAllWindow().count(&dialog), 1u);
        // The point 110,110 lies inside the window and outside both buttons, so it shows the
        // window background.
        EXPECT_TRUE(Shows(110, 110, 0x203040));

        dialog.Destroy();
        // Destroy clears m_pWnd and removes the dialog from the application's window set.
        EXPECT_EQ(dialog.m_pWnd, nullptr);
        EXPECT_EQ(CBrimbleApp::Instance().GetAllWindow().count(&dialog), 0u);
    });
}

TEST_F(Containers, FailedCreationLeavesNoWindow) {
    OnNewUiThread([&] {
        TestDialog refused;
        refused.childrenAccepted = 0;
        // With no children accepted creation fails, yet the half-built window still gets exactly
        // one WM_DESTROY.
        EXPECT_FALSE(Open(refused));
        EXPECT_EQ(refused.m_pWnd, nullptr);
        EXPECT_EQ(refused.Count(WM_DESTROY), 1u);
        TestDialog missing;
        // An unknown frame name and an unknown resource file both fail before any window is left
        // behind.
        EXPECT_EQ(missing.Create(nullptr, &kWindow, u"Dialog.xml", u"Frame", u"Nope", nullptr), 0);
        EXPECT_EQ(missing.Create(nullptr, &kWindow, u"None.xml", u"Frame", u"Main", nullptr), 0);
        EXPECT_EQ(missing.m_pWnd, nullptr);
        EXPECT_TRUE(CBrimbleApp::Instance().GetAllWindow().empty());
        // No window is left for a loop to run.
        EXPECT_EQ(CBrimbleApp::Instance().SystemKernel()->Run(), 0);
    });
}

TEST_F(Containers, HitTestFindsTheCaptionAndWithResizingTheBorders) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        // Here w is 200 and h is 120, so the probes hit the corners, each edge, the caption band
        // near the top and the middle of the window.
        const int w = RectWidth(kWindow);
        const int h = RectHeight(kWindow);
        const struct {
            POINT point;
            unsigned code;
        } kResizing[] = {{{0, 0}, HTTOPLEFT},        {{w - 1, h - 1}, HTBOTTOMRIGHT},
                         {{w / 2, 2}, HTTOP},        {{w - 3, 2}, HTTOPRIGHT},
                         {{0, h - 1}, HTBOTTOMLEFT}, {{w / 2, h - 1}, HTBOTTOM},
                         {{1, h / 2}, HTLEFT},       {{w - 11, h / 2}, HTRIGHT},
                         {{w / 2, 20}, HTCAPTION},   {{w / 2, h / 2}, HTCLIENT}};
        for (const auto& probe : kResizing) {
            EXPECT_EQ(dialog.HitTest(probe.point), probe.code)
                << probe.point.x << "," << probe.point.y;
        }
        // Without Resizing the corners belong to the client area. The caption reaches at least y
        // 34 but ends between x w-8 and w-7, that is 192 and 193 here.
        dialog.SetStyle(dialog.GetStyle() & ~UIWS_RESIZING);
        EXPECT_EQ(dialog.HitTest(POINT{0, 0}), HTCLIENT);
        EXPECT_EQ(dialog.HitTest(POINT{w - 1, h - 1}), HTCLIENT);
        EXPECT_EQ(dialog.HitTest(POINT{7, 3}), HTCAPTION);
        EXPECT_EQ(dialog.HitTest(POINT{w - 8, 34}), HTCAPTION);
        EXPECT_EQ(dialog.HitTest(POINT{w - 7, 34}), HTCLIENT);
        dialog.Destroy();
    });
}

TEST_F(Containers, CloseButtonClosesTheDialogThoughTheProgramIgnoresIt) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        // The Close button spans 110 to 150 across and 150 to 170 down on the screen, so 130,160
        // is its middle.
        ASSERT_TRUE(Shows(130, 160, 0x00FF00));
        input.MoveTo(130, 160);
        // Press and release at the same spot make one click.
        input.Button(true);
        input.Button(false);
        // The window goes from inside the button's own handling; the loop ends with it.
        EXPECT_EQ(CBrimbleApp::Instance().SystemKernel()->Run(), 0);
        EXPECT_EQ(dialog.m_pWnd, nullptr);
        EXPECT_EQ(dialog.Commands(), std::vector<std::u16string>{u"Close"});
    });
}

TEST_F(Containers, ChangeSkinKeepsTheWindowAndItsControlsWithNewLooks) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        IWindow* root = dialog.m_pWnd;
        IWindow* close = dialog.Control(u"Close");
        ASSERT_TRUE(Shows(130, 160, 0x00FF00));
        // other.dat gets a brown 0x402010 window and blue buttons, and the current package is then
        // rewritten unchanged.
        UseSkin(Skin(0x402010, 0x0000FF), "other.dat");
        UseSkin(Skin(0x203040, 0x00FF00)); // the current package stays in the same folder
        ASSERT_EQ(dialog.ChangeSkin(u"other.dat"), 1);
        // ChangeSkin keeps the same root window and control objects and only redraws them with the
        // new looks.
        EXPECT_EQ(dialog.m_pWnd, root);
        EXPECT_EQ(dialog.Control(u"Close"), close);
        EXPECT_EQ(AsKernel(root)->Children().size(), 3u);
        EXPECT_TRUE(Shows(130, 160, 0x0000FF));
        EXPECT_TRUE(Shows(110, 110, 0x402010));
        const std::u16string package = CBrimbleApp::Instance().ResourceMgr()->GetSkinFile();
        CBrimbleApp::Instance().ResourceMgr()->SetSkinFile(package.c_str(), 0);
        dialog.Destroy();
    });
}

TEST_F(Containers, CallsFromAnotherThreadAreServedInsideAModalLoop) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        TestWindow modal;
        ASSERT_TRUE(modal.CreateAt(nullptr, u"Modal", RECT{400, 100, 500, 200}));
        IWindow* text = dialog.Control(u"Text");
        IWindow* other = dialog.Control(u"Other");
        IWindow* close = dialog.Control(u"Close");
        std::u16string textInLoop;
        int otherVisibleInLoop = -1;
        bool closeEnabledInLoop = true;
        modal.handler = [&](std::uint32_t message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == UIM_CLOSE) {
                // A 16-character buffer is filled and then cut to the length GETTEXT returns.
                textInLoop.resize(16);
                textInLoop.resize(static_cast<size_t>(text->DefaultProcessMessage(
                    UIM_GETTEXT, textInLoop.size(), reinterpret_cast<LPARAM>(textInLoop.data()))));
                otherVisibleInLoop = other->IsWindowVisible();
                // These are read inside the modal loop, after the worker's earlier calls, so they
                // show whether those calls were already served.
                closeEnabledInLoop = AsKernel(close)->IsEnabled();
                modal.EndWnd(5);
                return 0;
            }
            return std::nullopt;
        };
        std::atomic<LRESULT> setText{0};
        std::atomic<bool> done{false};
        // Each call from this thread must be served by the UI thread while it sits in DoModal;
        // UIM_CLOSE comes last so the handler sees the earlier changes.
        std::thread worker([&] {
            setText = text->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"正在下载"));
            other->ShowWindow(0, 0);
            close->EnableWindow(0);
            modal.m_pWnd->SendMessageW(UIM_CLOSE, 0, 0);
            done = true;
        });
        // DoModal returns the code passed to EndWnd, and the worker is joined only after the loop
        // ends.
        EXPECT_EQ(modal.DoModal(dialog.m_pWnd), 5u);
        worker.join();
        EXPECT_TRUE(done);
        EXPECT_EQ(setText, 1);
        EXPECT_EQ(textInLoop, u"正在下载");
        EXPECT_EQ(otherVisibleInLoop, 0);
        EXPECT_FALSE(closeEnabledInLoop);
        dialog.Destroy();
    });
}

} // namespace
} // namespace uitest
