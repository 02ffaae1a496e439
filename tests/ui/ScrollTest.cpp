// Scroll bars against a real X server: where the thumb lies for a maximum, page and position,
// which values the bar refuses, and what the parent hears from arrows, the track and the thumb
// under real pointer input.

#include "ControlTestKit.h"

namespace uitest {
namespace {

using namespace BrimbleUI;

constexpr std::uint32_t kBack = 0x303060;
constexpr std::uint32_t kTopArrow = 0xC83228;
constexpr std::uint32_t kBottomArrow = 0x28B43C;
constexpr std::uint32_t kThumb = 0x2850C8;
constexpr std::uint32_t kThumbPushed = 0xF0A030;

// A vertical bar 16 × 200: arrows 16 high at both ends, a track of 168 between them.
constexpr int kBarX = 20;
constexpr int kBarY = 50;
constexpr int kArrow = 16;
constexpr int kTrack = 168;

class Scrolls : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        const std::string bar =
            "<Scroll name=\"VBar\" style=\"Vertical\">" + RangeXml(kBarX, kBarY, 16, 200) +
            "<Back>" + ImageLook("Normal", "back.png") + "</Back><Top>" +
            ImageLook("Normal", "top.png") + "</Top><Bottom>" + ImageLook("Normal", "bottom.png") +
            "</Bottom><Slider>" + ImageLook("Normal", "thumb.png") +
            ImageLook("Pushed", "pushed.png") + "</Slider></Scroll>";
        UseControlSkin(Frame("Panel", bar), {{"back.png", SolidPng(kBack)},
                                             {"top.png", SolidPng(kTopArrow, 16, kArrow)},
                                             {"bottom.png", SolidPng(kBottomArrow, 16, kArrow)},
                                             {"thumb.png", SolidPng(kThumb)},
                                             {"pushed.png", SolidPng(kThumbPushed)}});
    }

    // The screen row of a point of the track.
    static int TrackY(int offset) { return kTop + kBarY + kArrow + offset; }
    static constexpr int kColumn = kLeft + kBarX + 8;

    // Waits until the thumb covers exactly [first, last] of the track.
    bool ThumbSpans(int first, int last) {
        const auto column = [&] {
            return ScreenPart(RECT{kColumn, TrackY(0), kColumn + 1, TrackY(kTrack)}).pixels;
        };
        std::vector<std::uint32_t> seen;
        const bool spans = PumpUntil([&] {
            seen = column();
            if (seen.size() != static_cast<size_t>(kTrack)) {
                return false;
            }
            for (int y = 0; y < kTrack; ++y) {
                const bool inThumb = y >= first && y <= last;
                if ((seen[static_cast<size_t>(y)] == kThumb) != inThumb) {
                    return false;
                }
            }
            return true;
        });
        if (!spans) {
            int top = -1;
            int bottom = -1;
            for (int y = 0; y < static_cast<int>(seen.size()); ++y) {
                if (seen[static_cast<size_t>(y)] == kThumb) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
            }
            ADD_FAILURE() << "thumb over " << top << ".." << bottom << ", wanted " << first << ".."
                          << last;
        }
        return spans;
    }

    // The scroll notifications the panel heard: (code, position).
    static std::vector<std::pair<unsigned, int>> Heard(TestDialog& dialog) {
        std::vector<std::pair<unsigned, int>> heard;
        for (const Seen& seen : dialog.Of(WM_VSCROLL)) {
            heard.emplace_back(LowWord(seen.wParam), static_cast<int>(HighWord(seen.wParam)));
        }
        return heard;
    }
};

TEST_F(Scrolls, ThumbShowsPageAndPositionAndTheBarKeepsItsValuesConsistent) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* bar = dialog.Control(u"VBar");
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(Shows(kColumn, kTop + kBarY + 2, kTopArrow));
        EXPECT_TRUE(Shows(kColumn, kTop + kBarY + 198, kBottomArrow));
        // Made with maximum 100, page 20, position 10: 33 pixels long, 16 down the track.
        EXPECT_TRUE(ThumbSpans(16, 48));

        const struct {
            WPARAM max;
            WPARAM page;
            WPARAM pos;
            int first;
            int last;
        } kCases[] = {
            {100, 20, 80, 135, 167}, // at the end
            {100, 20, 0, 0, 32},     // at the start
            {1000, 10, 495, 80, 87}, // short pages keep a thumb that can be grabbed
            {0, 0, 0, 0, 167},       // nothing to scroll: the whole track
        };
        for (const auto& step : kCases) {
            SCOPED_TRACE(std::to_string(step.max) + "/" + std::to_string(step.page) + "/" +
                         std::to_string(step.pos));
            bar->SendMessageW(UIM_SCROLL_SETMAX, step.max, 0);
            bar->SendMessageW(UIM_SCROLL_SETPAGE, step.page, 0);
            bar->SendMessageW(UIM_SCROLL_SETPOS, step.pos, 0);
            EXPECT_TRUE(ThumbSpans(step.first, step.last));
        }

        // A page must stay below the maximum and a position not above it; a lower maximum pulls
        // the position down with it.
        ASSERT_EQ(bar->SendMessageW(UIM_SCROLL_SETMAX, 100, 0), 1);
        ASSERT_EQ(bar->SendMessageW(UIM_SCROLL_SETPAGE, 20, 0), 1);
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_SETPAGE, 100, 0), 0);
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_GETPAGE, 0, 0), 20);
        ASSERT_EQ(bar->SendMessageW(UIM_SCROLL_SETPOS, 80, 0), 1);
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_SETPOS, 101, 0), 0);
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_GETPOS, 0, 0), 80);
        ASSERT_EQ(bar->SendMessageW(UIM_SCROLL_SETMAX, 50, 0), 1);
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_GETPOS, 0, 0), 50);
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_GETMAX, 0, 0), 50);
        dialog.Destroy();
    });
}

TEST_F(Scrolls, ArrowsTrackAndThumbReportToTheParent) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* bar = dialog.Control(u"VBar");
        ASSERT_TRUE(ThumbSpans(16, 48));

        // An arrow reports its click with the current position and leaves the thumb alone.
        input.Click(kColumn, kTop + kBarY + 200 - 4);
        ASSERT_TRUE(PumpUntil([&] { return Heard(dialog).size() == 1; }));
        EXPECT_EQ(Heard(dialog)[0], std::make_pair(SB_LINEDOWN, 10));
        input.Click(kColumn, kTop + kBarY + 4);
        ASSERT_TRUE(PumpUntil([&] { return Heard(dialog).size() == 2; }));
        EXPECT_EQ(Heard(dialog)[1], std::make_pair(SB_LINEUP, 10));
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_GETPOS, 0, 0), 10);

        // Pressed on an arrow and released elsewhere: no click.
        input.MoveTo(kColumn, kTop + kBarY + 4);
        input.Button(true);
        input.MoveTo(kEmptySpot.x, kEmptySpot.y);
        input.Button(false);
        ASSERT_TRUE(Settle(input, dialog));
        EXPECT_EQ(Heard(dialog).size(), 2u);

        // A press on the track below the thumb brings the thumb's lower edge to the pointer.
        input.Click(kColumn, TrackY(120));
        ASSERT_TRUE(PumpUntil([&] { return Heard(dialog).size() == 3; }));
        EXPECT_EQ(Heard(dialog)[2].first, SB_THUMBPOSITION);
        // Offset 120 - 33 = 87 of 135 is position 87 * 80 / 135, drawn back at offset 86.
        EXPECT_EQ(Heard(dialog)[2].second, 51);
        EXPECT_EQ(bar->SendMessageW(UIM_SCROLL_GETPOS, 0, 0), 51);
        EXPECT_TRUE(ThumbSpans(86, 118));

        // Dragging the thumb up by 40 pixels tracks the position all the way.
        input.MoveTo(kColumn, TrackY(100));
        input.Button(true);
        EXPECT_TRUE(Shows(kColumn, TrackY(100), kThumbPushed));
        for (int y = 100; y >= 60; y -= 10) {
            input.MoveTo(kColumn, TrackY(y));
        }
        input.Button(false);
        ASSERT_TRUE(Settle(input, dialog));
        const auto heard = Heard(dialog);
        ASSERT_GT(heard.size(), 3u);
        int previous = 51;
        for (size_t i = 3; i < heard.size(); ++i) {
            EXPECT_EQ(heard[i].first, SB_THUMBTRACK);
            EXPECT_LT(heard[i].second, previous);
            previous = heard[i].second;
        }
        // The thumb followed the pointer by 40 pixels to offset 46, position 46 * 80 / 135.
        EXPECT_EQ(heard.back().second, 27);
        EXPECT_TRUE(ThumbSpans(45, 77));
        dialog.Destroy();
    });
}

} // namespace
} // namespace uitest
