// Host windows on a real X server: what a presented buffer shows, where clicks go, and the
// move and size loops without a window manager.

#include "UiTestSupport.h"

#include "Screenshot.h"

namespace uitest {
namespace {

// Colors are ARGB with alpha in the top byte, while ScreenShows compares 0xRRGGBB. kClear is fully
// transparent.
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kClear = 0;

using HostWindow = UiTest;

TEST_F(HostWindow, PresentedPixelsShowOnScreen) {
    RecordingProc proc(*m_ui);
    // The window's origin is at 100,100. Local pixel 50,50 is red at 150,150, 15,15 lies in the
    // blue square at 115,115, and 150,50 falls in the cleared right half at 250,150.
    Pixels pixels(200, 100, kRed);
    pixels.FillRect(100, 0, 200, 100, kClear);
    pixels.FillRect(10, 10, 20, 20, 0xFF0000FFu);
    const WindowId window = ShowWindowWith(proc, RECT{100, 100, 300, 200}, pixels);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(ScreenShows(150, 150, 0xFF0000));
    EXPECT_TRUE(ScreenShows(115, 115, 0x0000FF));
    EXPECT_TRUE(ScreenShows(250, 150, 0x000000)); // transparent: the black root shows through

    // A constant alpha scales the premultiplied pixels (no compositor blends them here).
    ASSERT_TRUE(m_ui->UpdateLayeredWindow(window, pixels.View(), 128));
    // Red scaled by 128/255: 255 * 128 / 255 = 128, which is 0x80.
    EXPECT_TRUE(ScreenShows(150, 150, 0x800000));

    m_ui->ShowWindow(window, SW_HIDE);
    // With the window hidden, only the black root window remains.
    EXPECT_TRUE(ScreenShows(150, 150, 0x000000));
}

TEST_F(HostWindow, CompositorBlendsTranslucentPixelsWithWhatLiesBelow) {
    ASSERT_TRUE(m_xvfb.startCompositor()) << m_xvfb.error();
    RecordingProc below(*m_ui);
    RecordingProc above(*m_ui);
    ASSERT_NE(ShowWindowWith(below, RECT{100, 100, 200, 200}, Pixels(100, 100, 0xFF0000FFu)), 0u);
    // Half-transparent white, premultiplied.
    ASSERT_NE(ShowWindowWith(above, RECT{100, 100, 200, 200}, Pixels(100, 100, 0x80808080u)), 0u);
    // The premultiplied white at alpha one half adds 0x80 to each channel. Blue at half weight
    // contributes 0x7F, so the result is red 0x80, green 0x80 and blue 0xFF.
    EXPECT_TRUE(ScreenShows(150, 150, 0x8080FF)); // white over blue at one half
}

TEST_F(HostWindow, ClickOnTransparentPixelReachesTheWindowBelow) {
    RecordingProc below(*m_ui);
    RecordingProc above(*m_ui);
    // Both windows cover the same rectangle. The upper one is red on its left half and transparent
    // on its right half.
    const WindowId lower =
        ShowWindowWith(below, RECT{300, 300, 500, 500}, Pixels(200, 200, kGreen));
    Pixels half(200, 200, kRed);
    half.FillRect(100, 0, 200, 200, kClear);
    const WindowId upper = ShowWindowWith(above, RECT{300, 300, 500, 500}, half);
    ASSERT_TRUE(lower && upper);
    ASSERT_TRUE(ScreenShows(350, 400, 0xFF0000));
    ASSERT_TRUE(ScreenShows(450, 400, 0x00FF00));

    // 450,410 hits the transparent half of the upper window, so the lower one gets the click in
    // its own coordinates: 450-300 = 150 and 410-300 = 110.
    m_input->Click(450, 410);
    ASSERT_TRUE(PumpUntil([&] { return !below.Of(WM_LBUTTONUP).empty(); }));
    const auto down = below.Of(WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(LParamX(down[0].lParam), 150);
    EXPECT_EQ(LParamY(down[0].lParam), 110);
    EXPECT_TRUE(above.Of(WM_LBUTTONDOWN).empty());

    // The opaque left half belongs to the upper window, so the lower window's count stays at one.
    m_input->Click(350, 400);
    ASSERT_TRUE(PumpUntil([&] { return !above.Of(WM_LBUTTONUP).empty(); }));
    EXPECT_EQ(above.Of(WM_LBUTTONDOWN).size(), 1u);
    EXPECT_EQ(below.Of(WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(HostWindow, SecondQuickClickOnTheSameSpotIsADoubleClick) {
    RecordingProc proc(*m_ui);
    ASSERT_NE(ShowWindowWith(proc, RECT{100, 100, 300, 300}, Pixels(200, 200, kRed)), 0u);
    ASSERT_TRUE(ScreenShows(200, 200, 0xFF0000));
    m_input->Click(200, 200);
    m_input->Click(201, 199);      // within the distance: a double click
    m_input->Click(200, 200);      // a third press starts a new pair
    m_input->Click(210, 200);      // too far from the last press
    m_input->Click(210, 200, 3);   // another button
    m_input->Click(210, 200);      // another button in between: no pair
    // The press comes 600 ms after the previous one, which is too late to pair with it.
    m_input->Button(1, true, 600); // too late (the server waits before pressing)
    m_input->Button(1, false);
    const std::vector<uint32_t> downs = {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                                         WM_RBUTTONDBLCLK};
    // There are seven presses over both buttons. Left-button ups come from five left Clicks plus
    // the final release, which makes six.
    ASSERT_TRUE(PumpUntil(
        [&] { return proc.Sequence(downs).size() == 7 && proc.Of(WM_LBUTTONUP).size() == 6; }));
    // The second press pairs with the first. The third starts afresh, the fourth is 10 pixels
    // away, a right press breaks the sixth's pairing, and the seventh comes too late.
    EXPECT_EQ(
        proc.Sequence(downs),
        (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN, WM_LBUTTONDOWN,
                               WM_RBUTTONDOWN, WM_LBUTTONDOWN, WM_LBUTTONDOWN}));
    const auto dbl = proc.Of(WM_LBUTTONDBLCLK);
    // The double click still carries the left button in its key flags.
    EXPECT_EQ(dbl[0].wParam & MK_LBUTTON, MK_LBUTTON);
}

// The skin asks for a move or size loop from its button-down handler. Input during the loop
// comes from a timer of the window, which the loop keeps serving.
struct DragCase {
    // The name also labels the instantiated test.
    const char* name;
    // Passed as wParam of WM_SYSCOMMAND to start the loop.
    uint32_t command;
    int dx;
    int dy;
    // The window rectangle in screen coordinates once the loop has ended.
    RECT expected;
};

// Test lists name a case by its name, not by its bytes.
void PrintTo(const DragCase& tested, std::ostream* out) {
    *out << tested.name;
}

// The fixture, run once for each DragCase.
class HostWindowDrag : public UiTest, public testing::WithParamInterface<DragCase> {};

TEST_P(HostWindowDrag, FollowsThePointerWithoutAWindowManager) {
    // With no window manager present, the toolkit's own loop must move and size the window.
    ASSERT_FALSE(m_ui->HasWindowManager());
    const DragCase& drag = GetParam();
    RecordingProc proc(*m_ui);
    WindowId window = 0;
    constexpr uintptr_t kDriveTimer = 7;
    // On button down, the handler starts a 1 ms timer and enters the blocking loop through
    // DefWindowProc. The loop keeps serving timers, so the timer handler moves the pointer
    // halfway, then the full distance, and then releases the button, which ends the loop.
    proc.handler = [&](WindowId w, uint32_t message, WPARAM wParam,
                       LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_LBUTTONDOWN) {
            m_ui->SetTimer(w, kDriveTimer, 1);
            m_ui->DefWindowProc(w, WM_SYSCOMMAND, drag.command, lParam);
            return 0;
        }
        if (message == WM_TIMER && wParam == kDriveTimer) {
            m_ui->KillTimer(w, kDriveTimer);
            m_input->MoveTo(210 + drag.dx / 2, 210 + drag.dy / 2);
            m_input->MoveTo(210 + drag.dx, 210 + drag.dy);
            m_input->Button(1, false);
            return 0;
        }
        if (message == WM_GETMINMAXINFO) {
            // Sets the limit that the size loop must stop at.
            reinterpret_cast<MinMaxInfo*>(lParam)->minTrackSize = POINT{150, 120};
            return 0;
        }
        return std::nullopt;
    };
    window = ShowWindowWith(proc, RECT{100, 100, 300, 300}, Pixels(200, 200, kRed));
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(ScreenShows(210, 210, 0xFF0000));
    // 210,210 lies inside the window (100..300) and matches the base of the moves in the handler.
    m_input->MoveTo(210, 210);
    m_input->Button(1, true);
    // For "move", 100+120 = 220 and 100+80 = 180 with the size kept. For the bottom-right size,
    // 300+40 = 340 and 300+30 = 330. When the top-left corner is dragged by 180, it stops at
    // 300-150 = 150 and 300-120 = 180.
    ASSERT_TRUE(PumpUntil([&] {
        RECT now;
        return m_ui->GetWindowRect(window, now) && now == drag.expected;
    })) << drag.name;
    EXPECT_FALSE(proc.Of(WM_WINDOWPOSCHANGED).empty());
    // The window really is there: its pixels moved along.
    Pixels moved(RectWidth(drag.expected), RectHeight(drag.expected), kGreen);
    // Presents green at the new size to prove the window really moved on screen.
    ASSERT_TRUE(m_ui->UpdateLayeredWindow(window, moved.View(), 255));
    EXPECT_TRUE(ScreenShows(drag.expected.right - 5, drag.expected.bottom - 5, 0x00FF00));
    // The old corner is checked only when the new rectangle no longer covers it, as in the move
    // and minimum cases.
    if (!RectContains(drag.expected, POINT{105, 105})) {
        EXPECT_TRUE(ScreenShows(105, 105, 0x000000)); // and left its old place
    }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, HostWindowDrag,
    testing::Values(DragCase{"move", SC_MOVE | 2, 120, 80, RECT{220, 180, 420, 380}},
                    DragCase{"size_bottom_right", SC_SIZE | 8, 40, 30, RECT{100, 100, 340, 330}},
                    // Dragged past the minimum tracking size: it stops there.
                    DragCase{"size_top_left_to_minimum", SC_SIZE | 4, 180, 180,
                             RECT{150, 180, 300, 300}}),
    [](const testing::TestParamInfo<DragCase>& p) { return p.param.name; });

TEST_F(HostWindow, LeaveIsReportedOnceAfterTracking) {
    RecordingProc proc(*m_ui);
    const WindowId window = ShowWindowWith(proc, RECT{100, 100, 300, 300}, Pixels(200, 200, kRed));
    ASSERT_TRUE(ScreenShows(150, 150, 0xFF0000));
    m_input->MoveTo(150, 150);
    ASSERT_TRUE(PumpUntil([&] { return !proc.Of(WM_MOUSEMOVE).empty(); }));
    // Tracking is asked for while the pointer is inside the window.
    ASSERT_TRUE(m_ui->TrackMouseLeave(window));
    m_input->MoveTo(160, 160);
    m_input->MoveTo(500, 500);
    m_input->MoveTo(150, 150);
    // The pointer leaves twice, but tracking was asked for once, so only one leave is expected.
    m_input->MoveTo(600, 600);
    ASSERT_TRUE(PumpUntil([&] { return proc.Of(WM_MOUSEMOVE).size() >= 3; }));
    ASSERT_TRUE(PumpUntil([&] { return !proc.Of(WM_MOUSELEAVE).empty(); }));
    // Asked for once, reported once; asked again while outside, reported at once.
    EXPECT_EQ(proc.Of(WM_MOUSELEAVE).size(), 1u);
    // The pointer is now outside at 600,600, so asking again reports a leave at once.
    ASSERT_TRUE(m_ui->TrackMouseLeave(window));
    ASSERT_TRUE(PumpUntil([&] { return proc.Of(WM_MOUSELEAVE).size() == 2; }));
}

TEST_F(HostWindow, CaptureTakesTheMouseEverywhereUntilReleased) {
    RecordingProc proc(*m_ui);
    RecordingProc other(*m_ui);
    const WindowId window = ShowWindowWith(proc, RECT{100, 100, 300, 300}, Pixels(200, 200, kRed));
    ASSERT_NE(ShowWindowWith(other, RECT{400, 400, 500, 500}, Pixels(100, 100, kGreen)), 0u);
    ASSERT_TRUE(ScreenShows(450, 450, 0x00FF00));
    // Returns the previous capture holder, 0 when there was none.
    EXPECT_EQ(m_ui->SetCapture(window), 0u);
    EXPECT_EQ(m_ui->GetCapture(), window);
    // The click lands over the other window but goes to the capturing one in its coordinates:
    // 450-100 = 350 and 460-100 = 360.
    m_input->Click(450, 460);
    ASSERT_TRUE(PumpUntil([&] { return !proc.Of(WM_LBUTTONUP).empty(); }));
    const auto down = proc.Of(WM_LBUTTONDOWN);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(LParamX(down[0].lParam), 350); // in the capturing window's coordinates
    EXPECT_EQ(LParamY(down[0].lParam), 360);
    EXPECT_TRUE(other.Of(WM_LBUTTONDOWN).empty());

    EXPECT_TRUE(m_ui->ReleaseCapture());
    // Releasing the capture tells the window that lost it exactly once.
    EXPECT_EQ(proc.Of(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(m_ui->GetCapture(), 0u);
    m_input->Click(450, 460);
    ASSERT_TRUE(PumpUntil([&] { return !other.Of(WM_LBUTTONUP).empty(); }));
    EXPECT_EQ(proc.Of(WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(HostWindow, ShowStatesReachTheWindowAsSizeMessages) {
    RecordingProc proc(*m_ui);
    const WindowId window = ShowWindowWith(proc, RECT{100, 100, 300, 200}, Pixels(200, 100, kRed));
    ASSERT_NE(window, 0u);
    m_ui->ShowWindow(window, SW_MAXIMIZE);
    EXPECT_TRUE(m_ui->IsZoomed(window));
    RECT rect;
    ASSERT_TRUE(m_ui->GetWindowRect(window, rect));
    // A maximized window fills the work area.
    EXPECT_EQ(rect, m_ui->WorkArea());
    m_ui->ShowWindow(window, SW_RESTORE);
    ASSERT_TRUE(m_ui->GetWindowRect(window, rect));
    // Restoring returns the window to the rectangle it was shown with.
    EXPECT_EQ(rect, (RECT{100, 100, 300, 200}));
    // Minimizing through the system command leaves the window iconic but still visible.
    m_ui->DefWindowProc(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(m_ui->IsIconic(window));
    EXPECT_TRUE(m_ui->IsWindowVisible(window));
    std::vector<WPARAM> kinds;
    for (const auto& r : proc.Of(WM_SIZE)) {
        kinds.push_back(r.wParam);
    }
    // Each state change is expected to produce one WM_SIZE, in order, with the matching kind.
    EXPECT_EQ(kinds, (std::vector<WPARAM>{SIZE_MAXIMIZED, SIZE_RESTORED, SIZE_MINIMIZED}));
}

} // namespace
} // namespace uitest
