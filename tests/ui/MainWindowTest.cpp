// The downloader's main window from the skin the build made: its layout as the demo program
// reports it through the window-tree probe, dragging it by an uncovered spot, clicks through its
// transparent pixels, and how it looks on a composited desktop.

#include "Canvas.h"
#include "DialogTestSupport.h"
#include "GoldenImage.h"
#include "JsonReader.h"

#include "ChildProcess.h"
#include "WaitFor.h"

#include <stb_image.h>

#include <atomic>

// The suppression every UI test binary links (tests/support/FontLeakSuppressions.cpp).
extern "C" const char* __lsan_default_suppressions();

namespace uitest {
namespace {

using namespace BrimbleUI;
using namespace std::chrono_literals;

constexpr int kLeft = 100;
constexpr int kTop = 100;
constexpr RECT kWindow{kLeft, kTop, kLeft + 493, kTop + 284};
constexpr std::uint32_t kDesk = 0x2D6E73;
// Spots of the window: one no control covers on the panel, one in the transparent top.
constexpr POINT kUncovered{300, 100};
constexpr POINT kTransparent{300, 20};

// Where the anchors of MainDialog.xml put the thirteen controls, in creation order.
struct Expected {
    const char* name;
    WndClass cls;
    RECT rect;
};
const Expected kControls[] = {
    {"Path", UIWC_STATIC, {31, 159, 462, 189}},
    {"Browse", UIWC_BUTTON, {432, 161, 458, 187}},
    {"Begin", UIWC_BUTTON, {202, 237, 292, 267}},
    {"Pause", UIWC_BUTTON, {202, 237, 292, 267}},
    {"Install", UIWC_BUTTON, {202, 237, 292, 267}},
    {"Progress", UIWC_PROGRESS, {32, 197, 461, 211}},
    {"DownloadSize", UIWC_STATIC, {276, 212, 392, 234}},
    {"DownloadSpeed", UIWC_STATIC, {396, 212, 457, 234}},
    {"VersionText", UIWC_STATIC, {178, 131, 251, 156}},
    {"Version", UIWC_STATIC, {254, 131, 389, 156}},
    {"Close", UIWC_BUTTON, {456, 71, 484, 99}},
    {"Min", UIWC_BUTTON, {426, 71, 454, 95}},
    {"InfoStc", UIWC_STATIC, {32, 212, 272, 234}},
};

RECT RectOf(const JsonValue& array) {
    if (array.items.size() != 4) {
        return RECT{-1, -1, -1, -1};
    }
    return RECT{array.items[0].Int(), array.items[1].Int(), array.items[2].Int(),
                array.items[3].Int()};
}

std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

class MainWindow : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        UseShippedSkin();
    }

    static bool Open(TestDialog& dialog) {
        return dialog.Create(nullptr, &kWindow, u"MainDialog.xml", u"Frame", u"MainDlg", nullptr) !=
               0;
    }

    // The colour the background image has at a spot of the window (it is opaque there).
    static std::uint32_t BackgroundAt(POINT spot) {
        IImage* image = CBrimbleApp::Instance().ResourceMgr()->LoadImage(u"btn_main.png", 1);
        if (image == nullptr) {
            return 0;
        }
        Canvas canvas(image->GetWidth(), image->GetHeight());
        image->DrawAt(canvas.Dc(), 0, 0, 0);
        image->Release();
        const std::uint32_t pixel = canvas.At(spot.x, spot.y);
        EXPECT_EQ(pixel >> 24, 0xFFu) << "the spot is not opaque";
        return pixel & 0xFFFFFF;
    }

    // Waits until the window shows on the screen.
    bool Shown() {
        const std::uint32_t colour = BackgroundAt(kUncovered);
        return Shows(kLeft + kUncovered.x, kTop + kUncovered.y, colour);
    }
};

TEST_F(MainWindow, DemoProgramLaysOutTheWindowByItsAnchors) {
    testsupport::TempDir dir("brimble-demo-test");
    // The demo draws text too: in the sanitizer build it needs the tests' leak suppression.
    testsupport::WriteFile(dir / "leaks.supp", __lsan_default_suppressions());
    testsupport::ChildProcess::Options options;
    options.extraEnv = {"DISPLAY=" + m_xvfb.display(),
                        "BRIMBLE_DUMP_TREE=" + (dir / "tree.json").string(),
                        "LSAN_OPTIONS=suppressions=" + (dir / "leaks.supp").string()};
    options.stderrPath = (dir / "stderr.txt").string();
    testsupport::ChildProcess demo({(BinDir() / "brimble-demo").string(), "--screenshot",
                                    (dir / "demo.png").string(), "--after", "100"},
                                   options);
    const std::optional<int> status = demo.wait(20s);
    ASSERT_TRUE(status.has_value());
    ASSERT_EQ(*status, 0) << testsupport::ReadFile(dir / "stderr.txt");

    const std::optional<JsonValue> tree = ParseJson(testsupport::ReadFile(dir / "tree.json"));
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ((*tree)["name"].text, "MainDlg");
    EXPECT_EQ(Text(RectOf((*tree)["rect"])), Text(RECT{0, 0, 493, 284}));
    const std::vector<JsonValue>& children = (*tree)["children"].items;
    ASSERT_EQ(children.size(), std::size(kControls));
    for (size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(kControls[i].name);
        EXPECT_EQ(children[i]["name"].text, kControls[i].name);
        EXPECT_EQ(children[i]["class"].Int(), static_cast<int>(kControls[i].cls));
        EXPECT_EQ(Text(RectOf(children[i]["rect"])), Text(kControls[i].rect));
    }
    // The skin's own text, and the first scene of the demo: Begin shown but disabled.
    EXPECT_EQ(children[8]["text"].text, "当前版本:");
    EXPECT_TRUE(children[2]["visible"].boolean);
    EXPECT_FALSE(children[2]["enabled"].boolean);
    EXPECT_FALSE(children[3]["visible"].boolean);
    EXPECT_FALSE(children[4]["visible"].boolean);

    // The demo's picture of its own window keeps the transparent top.
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* picture =
        stbi_load((dir / "demo.png").string().c_str(), &width, &height, &channels, 4);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(width, 493);
    EXPECT_EQ(height, 284);
    const auto alphaAt = [&](POINT p) { return picture[(p.y * width + p.x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(kTransparent), 0);
    EXPECT_EQ(alphaAt(kUncovered), 255);
    stbi_image_free(picture);
}

TEST_F(MainWindow, DraggingAnUncoveredSpotMovesTheWindowWhileSendsAreServed) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        dialog.dragByUncoveredSpots = true;
        ASSERT_TRUE(Open(dialog));
        ASSERT_TRUE(Shown());
        IWindow* info = dialog.Control(u"InfoStc");
        std::atomic<bool> released{false};
        std::atomic<LRESULT> servedInLoop{0};
        std::thread driver([&] {
            const POINT grab{kLeft + kUncovered.x, kTop + kUncovered.y};
            input.MoveTo(grab.x, grab.y);
            testsupport::WaitFor([&] { return dialog.Count(WM_MOUSEMOVE) > 0; }, 5000ms);
            // The press asks the window where it is; the move loop starts right after.
            const size_t asked = dialog.Count(UIM_HITTEST);
            input.Button(true);
            testsupport::WaitFor([&] { return dialog.Count(UIM_HITTEST) > asked; }, 5000ms);
            // Nothing pumps before the loop does, so this send is served inside the move loop.
            servedInLoop =
                info->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"拖动中 moving"));
            input.MoveTo(grab.x + 40, grab.y + 30);
            testsupport::WaitFor([&] { return dialog.Count(WM_WINDOWPOSCHANGED) > 0; }, 5000ms);
            input.Button(false);
            released = true;
        });
        RECT moved{};
        const bool followed = PumpUntil(
            [&] {
                dialog.GetWindowRect(&moved);
                return released && moved == RECT{kLeft + 40, kTop + 30, kLeft + 533, kTop + 314};
            },
            10000ms);
        driver.join();
        EXPECT_TRUE(followed) << Text(moved);
        EXPECT_EQ(servedInLoop, 1);
        std::u16string text(32, u'\0');
        text.resize(static_cast<size_t>(
            info->SendMessageW(UIM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
        EXPECT_EQ(text, u"拖动中 moving");
        dialog.Destroy();
    });
}

TEST_F(MainWindow, ClicksOnTransparentPixelsReachTheWindowBelow) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestWindow desk;
        ASSERT_TRUE(desk.CreateAt(nullptr, u"Desk", RECT{50, 50, 700, 500}));
        desk.Fill(Color{0x2D, 0x6E, 0x73, 0});
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        ASSERT_TRUE(Shown());
        // The window takes clicks where it shows something; a click raises the window it
        // lands in, so the one that goes through comes last.
        input.MoveTo(kLeft + kUncovered.x, kTop + kUncovered.y);
        input.Button(true);
        input.Button(false);
        EXPECT_TRUE(PumpUntil([&] { return dialog.Count(WM_LBUTTONUP) == 1; }));
        EXPECT_EQ(desk.Count(WM_LBUTTONDOWN), 0u);
        input.MoveTo(kLeft + kTransparent.x, kTop + kTransparent.y);
        input.Button(true);
        input.Button(false);
        EXPECT_TRUE(PumpUntil([&] { return desk.Count(WM_LBUTTONUP) == 1; }));
        EXPECT_EQ(dialog.Count(WM_LBUTTONDOWN), 1u);
        dialog.Destroy();
        desk.Destroy();
    });
}

TEST_F(MainWindow, LooksAsDrawnOnACompositedDesktop) {
    ASSERT_TRUE(m_xvfb.startCompositor()) << m_xvfb.error();
    OnNewUiThread([&] {
        TestWindow desk;
        ASSERT_TRUE(desk.CreateAt(nullptr, u"Desk", RECT{50, 50, 700, 500}));
        desk.Fill(Color{0x2D, 0x6E, 0x73, 0});
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog));
        const struct {
            const char16_t* control;
            const char16_t* text;
        } kTexts[] = {
            {u"Path", u"/home/player/Games/Library/Installers/Ashmoor Chronicles/Ashmoor"},
            {u"Version", u"1.0.3"},
            {u"InfoStc", u"下载进度:62.40%"},
            {u"DownloadSize", u"1.25 GB / 2.01 GB"},
            {u"DownloadSpeed", u"3.42M/s"}};
        for (const auto& entry : kTexts) {
            dialog.Control(entry.control)
                ->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(entry.text));
        }
        dialog.Control(u"Progress")->SendMessageW(UIM_PROGRESS_SETPOS, 0, 62);
        dialog.Control(u"Begin")->ShowWindow(0, 0);
        dialog.Control(u"Install")->ShowWindow(0, 0);
        dialog.Control(u"Browse")->EnableWindow(0);
        ASSERT_TRUE(Shown());
        ASSERT_TRUE(Shows(kLeft + kTransparent.x, kTop + kTransparent.y, kDesk));
        EXPECT_TRUE(MatchesGolden(SettledScreenPart(kWindow), "main-window"));
        dialog.Destroy();
        desk.Destroy();
    });
}

} // namespace
} // namespace uitest
