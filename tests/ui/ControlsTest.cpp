// The basic controls against a real X server, made from a skin of solid colours so that every
// look can be read off the screen: buttons and their looks under real pointer input, progress
// bars, animated pictures, static texts that fit their text, and how texts are drawn.

#include "ControlTestKit.h"
#include "GoldenImage.h"
#include "SkinFixture.h"

#include "ui/resources/TextPainter.h"

#include <chrono>

namespace uitest {
namespace {

using namespace BrimbleUI;
using Clock = std::chrono::steady_clock;

// The six colours are far apart, so one pixel read off the screen tells which look, or which part
// of the bar, is drawn.
constexpr std::uint32_t kNormal = 0xC83228;
constexpr std::uint32_t kHover = 0x28B43C;
constexpr std::uint32_t kPushed = 0x2850C8;
constexpr std::uint32_t kDisabled = 0x787878;
constexpr std::uint32_t kEmptyBar = 0x303060;
constexpr std::uint32_t kFilledBar = 0xF0A030;

// The panel's place on the screen.
constexpr int kLeft = 100;
constexpr int kTop = 100;
// Control offsets in the XML are relative to the panel's left-top. Full's range at 10,50, sized
// 60x30, therefore lands on the screen at 110,150 to 170,180.
constexpr RECT kPanelRect{kLeft, kTop, kLeft + 460, kTop + 270};
// A spot of the panel that no control covers.
constexpr POINT kEmptySpot{kLeft + 400, kTop + 235};

// Full has all four looks and Plain only Normal. The 429-pixel bar draws empty.png as its
// background and bar.png stretched over its filled share. Anim plays a two-frame GIF and Still
// shows one PNG. Sized may grow only to MaxWidth 100, Grown grows with its margins, and Follower
// is anchored 5 pixels right of Grown's right-top.
std::string Controls() {
    return "<Button name=\"Full\">" + RangeXml(10, 50, 60, 30) + "<Normal>" +
           ImageBackground("n.png") + "</Normal><Hover>" + ImageBackground("h.png") +
           "</Hover><Pushed>" + ImageBackground("p.png") + "</Pushed><Disable>" +
           ImageBackground("d.png") + "</Disable></Button>" + "<Button name=\"Plain\">" +
           RangeXml(80, 50, 60, 30) + "<Normal>" + ImageBackground("n.png") + "</Normal></Button>" +
           "<Progress name=\"Bar\">" + RangeXml(10, 90, 429, 14) + ImageBackground("empty.png") +
           "<ProgressBack><Image file=\"bar.png\"><Stretch left=\"0\" top=\"0\" right=\"0\" "
           "bottom=\"0\"/></Image></ProgressBack></Progress>" +
           "<Picture name=\"Anim\">" + RangeXml(10, 110, 20, 20) +
           "<Image file=\"anim.gif\"/></Picture>" + "<Picture name=\"Still\">" +
           RangeXml(40, 110, 20, 20) + "<Image file=\"n.png\"/></Picture>" +
           "<Static name=\"Sized\" style=\"Fix, MaxWidth\">" + RangeXml(10, 140, 10, 20) +
           "<Font use=\"Text\"/><MaxWidth value=\"100\"/></Static>" +
           "<Static name=\"Grown\" style=\"Fix\">" + RangeXml(10, 170, 10, 20) +
           "<Font use=\"Text\"/><Marge left=\"3\" right=\"4\" top=\"1\" bottom=\"2\"/></Static>" +
           "<Static name=\"Follower\">" + RangeXml(5, 0, 30, 20, "Grown") + "</Static>";
}

// Statics in every style the downloader uses, over a lighter box each so that their edges show.
std::string Texts() {
    // Each entry becomes a 200-wide box. y starts at 40 and steps by 28, giving tops 40, 68 and so
    // on up to 208, and Multi alone is 40 high so that its wrapped second line fits.
    const struct {
        const char* name;
        const char* style;
        const char* text;
    } kTexts[] = {
        {"Latin", "VCenter", "Quarrow downloads Ashmoor"},
        {"Cjk", "VCenter", "当前版本: 1.0.3 下载进度"},
        {"RightShort", "Right", "976KB/s"},
        {"RightLong", "Right", "1.25 GB / 2.01 GB downloaded of the whole package"},
        {"Path", "PathEllipsis",
         "/home/player/Games/Library/Installers/Ashmoor Chronicles/Ashmoor"},
        {"Centered", "Center, VCenter", "中间 Centre"},
        {"Multi", "Multiline", "Several words that do not fit on one line wrap onto the next"},
    };
    std::string xml;
    int y = 40;
    for (const auto& text : kTexts) {
        xml += std::string("<Static name=\"") + text.name + "\" style=\"" + text.style + "\">" +
               RangeXml(10, y, 200, std::string(text.name) == "Multi" ? 40 : 22) +
               "<Background><Solid red=\"60\" green=\"60\" blue=\"70\"/></Background>"
               "<Font use=\"Text\"/><Color red=\"231\" green=\"202\" blue=\"168\"/>"
               "<Text>" +
               text.text + "</Text></Static>";
        y += 28;
    }
    return xml;
}

class Controls : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        // The font here has weight 700, the same font the statics test loads to measure text. Each
        // .png is the 1x1 SolidPng of one colour.
        UseSkin({{"Controls.xml",
                  SkinXml("<Font name=\"Text\" face=\"微软雅黑\" height=\"-12\" weight=\"700\"/>" +
                          Frame("Panel", uitest::Controls()) + Frame("Texts", Texts()))},
                 {"n.png", SolidPng(kNormal)},
                 {"h.png", SolidPng(kHover)},
                 {"p.png", SolidPng(kPushed)},
                 {"d.png", SolidPng(kDisabled)},
                 {"empty.png", SolidPng(kEmptyBar)},
                 {"bar.png", SolidPng(kFilledBar)},
                 {"anim.gif", TwoFrameGif()}});
    }

    static bool Open(TestDialog& dialog, const char16_t* frame = u"Panel") {
        return dialog.Create(nullptr, &kPanelRect, u"Controls.xml", u"Frame", frame, nullptr) != 0;
    }

    // The centre of a control on the screen.
    static POINT Centre(TestDialog& dialog, const char16_t* name) {
        const RECT rect = dialog.ScreenRect(name);
        return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }

    // Clicks on an empty spot of the panel and waits until the panel has it: every input given
    // before has been handled by then.
    bool Settle(FakeInput& input, TestDialog& dialog) {
        const size_t before = dialog.Count(WM_LBUTTONUP);
        // Clicks as three separate inputs. The panel's count of WM_LBUTTONUP is taken first, so
        // only this release ends the wait.
        input.MoveTo(kEmptySpot.x, kEmptySpot.y);
        input.Button(true);
        input.Button(false);
        return PumpUntil([&] { return dialog.Count(WM_LBUTTONUP) > before; });
    }
};

TEST_F(Controls, ButtonShowsHoverPressedAndDisabledLooksAndClicksOnRelease) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        const POINT full = Centre(dialog, u"Full");
        ASSERT_TRUE(Shows(full.x, full.y, kNormal));

        input.MoveTo(full.x, full.y);
        EXPECT_TRUE(Shows(full.x, full.y, kHover));
        input.Button(true);
        EXPECT_TRUE(Shows(full.x, full.y, kPushed));
        // Pressing alone sends no command: the click counts on release.
        EXPECT_TRUE(dialog.Commands().empty());
        input.Button(false);
        EXPECT_TRUE(Shows(full.x, full.y, kHover));
        EXPECT_TRUE(PumpUntil([&] { return dialog.Commands().size() == 1; }));
        EXPECT_EQ(dialog.Commands().at(0), u"Full");

        // Disabled, it shows its disabled look and lets clicks go to the panel.
        dialog.Control(u"Full")->EnableWindow(0);
        EXPECT_TRUE(Shows(full.x, full.y, kDisabled));
        input.Button(true);
        input.Button(false);
        // The count is 1 because the earlier click went to the button, not to the panel. With the
        // pointer still on Full, this release reaching the panel shows that the disabled button
        // passed it on.
        EXPECT_TRUE(PumpUntil([&] { return dialog.Count(WM_LBUTTONUP) == 1; }));
        EXPECT_EQ(dialog.Commands().size(), 1u);
        EXPECT_EQ(PixelAt(full.x, full.y), kDisabled);
        // The pointer left it for the panel meanwhile: enabled again, it is normal until the
        // pointer moves over it.
        dialog.Control(u"Full")->EnableWindow(1);
        EXPECT_TRUE(Shows(full.x, full.y, kNormal));
        // Moving one pixel is enough to bring the hover look back.
        input.MoveTo(full.x + 1, full.y);
        EXPECT_TRUE(Shows(full.x, full.y, kHover));
        dialog.Destroy();
    });
}

TEST_F(Controls, PressElsewhereAndReleaseOnTheButtonIsNoClick) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        const POINT full = Centre(dialog, u"Full");
        ASSERT_TRUE(Shows(full.x, full.y, kNormal));
        // Press on the empty spot, then carry the held button onto Full: it shows hover but must
        // not take the release as its click.
        input.MoveTo(kEmptySpot.x, kEmptySpot.y);
        input.Button(true);
        input.MoveTo(full.x, full.y);
        EXPECT_TRUE(Shows(full.x, full.y, kHover));
        input.Button(false);
        // Settle makes sure the release has been handled before the check that no command came.
        ASSERT_TRUE(Settle(input, dialog));
        EXPECT_TRUE(dialog.Commands().empty());
        dialog.Destroy();
    });
}

TEST_F(Controls, MissingLooksFallBackToNormalAndTheFocusedButtonLooksHovered) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        const POINT plain = Centre(dialog, u"Plain");
        const POINT full = Centre(dialog, u"Full");
        ASSERT_TRUE(Shows(plain.x, plain.y, kNormal));
        input.MoveTo(plain.x, plain.y);
        input.Button(true);
        input.Button(false);
        // Plain has only a Normal look, so after this click it keeps showing kNormal whatever
        // state it is in.
        ASSERT_TRUE(PumpUntil([&] { return dialog.Commands().size() == 1; }));
        // Each change below comes with one of Full, so that once Full shows it, the same
        // picture shows Plain: hovered, then disabled.
        dialog.Control(u"Full")->EnableWindow(0);
        ASSERT_TRUE(Shows(full.x, full.y, kDisabled));
        // Full's repaint has shown, so a hover look of Plain would show too; it falls back to
        // kNormal.
        EXPECT_EQ(PixelAt(plain.x, plain.y), kNormal);
        dialog.Control(u"Plain")->EnableWindow(0);
        dialog.Control(u"Full")->EnableWindow(1);
        ASSERT_TRUE(Shows(full.x, full.y, kNormal));
        // Plain is now disabled and has no Disable look, so it still shows kNormal.
        EXPECT_EQ(PixelAt(plain.x, plain.y), kNormal);

        // The focus button looks hovered wherever the pointer is.
        input.MoveTo(kEmptySpot.x, kEmptySpot.y);
        dialog.Control(u"Full")->SetFocus();
        // Full keeps the hover look even though the pointer sits on the empty spot.
        EXPECT_TRUE(Shows(full.x, full.y, kHover));
        dialog.Destroy();
    });
}

TEST_F(Controls, ProgressBarFillsItsShareOfTheWidth) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        IWindow* bar = dialog.Control(u"Bar");
        ASSERT_NE(bar, nullptr);
        const RECT rect = dialog.ScreenRect(u"Bar");
        // The row read at top + 7 is the middle of the 14-high bar, and a one-pixel row of it
        // holds exactly 429 pixels.
        ASSERT_EQ(RectWidth(rect), 429);
        const int row = rect.top + 7;
        const auto filled = [&] {
            const testsupport::Screenshot shot =
                ScreenPart(RECT{rect.left, row, rect.right, row + 1});
            int count = 0;
            for (std::uint32_t pixel : shot.pixels) {
                count += pixel == kFilledBar ? 1 : 0;
            }
            // A failed or cut capture yields -1, which no expected count equals, so PumpUntil
            // keeps trying.
            return shot.pixels.size() == 429 ? count : -1;
        };
        // Expected fills are 429 * position / max rounded down. 50 of 100 gives 214.5, so 214, and
        // 3 of 7 gives 183.86, so 183. Positions past max fill all 429, and a max of 0 or a
        // negative position fills nothing.
        const struct {
            int max;
            int position;
            int pixels;
        } kCases[] = {{100, 50, 214}, {100, 0, 0}, {100, 100, 429}, {100, 150, 429},
                      {7, 3, 183},    {0, 50, 0},  {100, -5, 0}};
        for (const auto& step : kCases) {
            SCOPED_TRACE(std::to_string(step.position) + " of " + std::to_string(step.max));
            bar->SendMessageW(UIM_PROGRESS_SETRANGE, 0, step.max);
            bar->SendMessageW(UIM_PROGRESS_SETPOS, 0, step.position);
            int seen = -1;
            EXPECT_TRUE(PumpUntil([&] { return (seen = filled()) == step.pixels; })) << seen;
            int position = -1;
            bar->SendMessageW(UIM_PROGRESS_GETPOS, 0, reinterpret_cast<LPARAM>(&position));
            // The position reads back as it was set, 150 and -5 included, even though the drawing
            // is clamped.
            EXPECT_EQ(position, step.position);
        }
        // The empty bar is the window's own background.
        EXPECT_EQ(PixelAt(rect.left + 1, row), kEmptyBar);
        dialog.Destroy();
    });
}

TEST_F(Controls, PicturePlaysItsFramesWithTheirDelaysAndClicksOnRelease) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        IWindow* anim = dialog.Control(u"Anim");
        const POINT centre = Centre(dialog, u"Anim");
        // The GIF's first frame is red and its second blue; before UIM_IMAGE_ANIMATE the picture
        // stays on red.
        ASSERT_TRUE(Shows(centre.x, centre.y, 0xFF0000));
        EXPECT_EQ(anim->SendMessageW(UIM_IMAGE_ANIMATE, 1, 0), 1);
        ASSERT_TRUE(Shows(centre.x, centre.y, 0x0000FF));
        // This is the moment blue appears. The wait from here until red shows again measures the
        // second frame's delay, with room below it for capture timing.
        const Clock::time_point blue = Clock::now();
        ASSERT_TRUE(Shows(centre.x, centre.y, 0xFF0000));
        // The second frame stays for its own 200 ms.
        EXPECT_GE(Clock::now() - blue, std::chrono::milliseconds(150));
        ASSERT_TRUE(Shows(centre.x, centre.y, 0x0000FF));
        EXPECT_EQ(anim->SendMessageW(UIM_IMAGE_ANIMATE, 0, 0), 1);

        // A picture of one frame starts no timer: the next timer id is still free.
        const unsigned before = dialog.SetTimer(60000);
        dialog.KillTimer(before);
        EXPECT_EQ(dialog.Control(u"Still")->SendMessageW(UIM_IMAGE_ANIMATE, 1, 0), 1);
        EXPECT_EQ(dialog.SetTimer(60000), before + 1);

        input.MoveTo(centre.x, centre.y);
        input.Button(true);
        input.Button(false);
        EXPECT_TRUE(PumpUntil([&] { return dialog.Commands().size() == 1; }));
        EXPECT_EQ(dialog.Commands().at(0), u"Anim");
        dialog.Destroy();
    });
}

TEST_F(Controls, StaticsThatFitTheirTextResizeAndAnchoredSiblingsFollow) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        const std::u16string longText = u"A text far wider than a hundred pixels, 下载进度";
        dialog.Control(u"Sized")->SendMessageW(UIM_SETTEXT, 0,
                                               reinterpret_cast<LPARAM>(longText.c_str()));
        // The text is far wider than 100 pixels, so Sized stops at its MaxWidth.
        EXPECT_EQ(RectWidth(dialog.ScreenRect(u"Sized")), 100);

        // This uses the same face, height and weight as the skin's Text font, so the measured size
        // is what Grown fits to.
        IFont* font = CBrimbleApp::Instance().ResourceMgr()->LoadFont(u"微软雅黑", -12, 700, 0);
        ASSERT_NE(font, nullptr);
        const TextSize size = MeasureText(font, longText);
        font->Release();
        ASSERT_GT(size.width, 100);
        dialog.Control(u"Grown")->SendMessageW(UIM_SETTEXT, 0,
                                               reinterpret_cast<LPARAM>(longText.c_str()));
        const RECT grown = dialog.ScreenRect(u"Grown");
        // Grown's width is the text width plus its left and right margins of 3 and 4. Its height
        // is the text height plus top 1 and bottom 2.
        EXPECT_EQ(RectWidth(grown), size.width + 3 + 4);
        EXPECT_EQ(RectHeight(grown), size.height + 1 + 2);
        // Grown keeps its left edge and grows to the right, and Follower, anchored 5 past Grown's
        // right-top, moves along with it.
        EXPECT_EQ(grown.left, kLeft + 10);
        EXPECT_EQ(dialog.ScreenRect(u"Follower").left, grown.right + 5);
        dialog.Destroy();
    });
}

TEST_F(Controls, StaticTextsDrawLatinAndCjkAlignedAndShortened) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Texts"));
        // The area spans the seven boxes, which start 40 below the panel top and end at 248 with
        // Multi, with a few pixels to spare on each side.
        const RECT area{kLeft, kTop + 35, kLeft + 220, kTop + 253};
        // The boxes first, then the picture once it stops changing.
        ASSERT_TRUE(Shows(kLeft + 11, kTop + 41, 0x3C3C46));
        // The texts are compared with the golden image only after two captures in a row agree.
        const testsupport::Screenshot texts = SettledScreenPart(area);
        EXPECT_TRUE(MatchesGolden(texts, "static-texts"));
        dialog.Destroy();
    });
}

} // namespace
} // namespace uitest
