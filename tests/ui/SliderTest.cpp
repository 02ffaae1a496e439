// Sliders against a real X server: positions set by message (limited to the range, also when the
// range is empty), presses, drags and keys, and what the parent hears of each change.

#include "ControlTestKit.h"

#include <X11/keysym.h>

namespace uitest {
namespace {

using namespace BrimbleUI;

constexpr std::uint32_t kBar = 0x303060;
constexpr std::uint32_t kFilled = 0xF0A030;
constexpr std::uint32_t kThumb = 0x2850C8;

// 200 × 20 at (20, 50) of the panel: a 6-pixel bar across its middle, a thumb 10 wide, so the
// thumb's left edge goes from 0 to 190.
constexpr int kX = 20;
constexpr int kY = 50;
constexpr int kWidth = 200;
constexpr int kLimit = 190;

class Sliders : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        const std::string slider = "<Slider name=\"Volume\">" + RangeXml(kX, kY, kWidth, 20) +
                                   "<ProgressBack><Solid red=\"48\" green=\"48\" blue=\"96\"/>"
                                   "</ProgressBack><ProgressBefore><Solid red=\"240\" "
                                   "green=\"160\" blue=\"48\"/></ProgressBefore><SliderImage>"
                                   "<Solid red=\"40\" green=\"80\" blue=\"200\"/></SliderImage>"
                                   "<SliderWidth Width=\"10\"/><ProgressHight Hight=\"6\"/>"
                                   "</Slider>";
        UseControlSkin(Frame("Panel", slider));
    }

    static int Row() { return kTop + kY + 10; }
    static int Column(int x) { return kLeft + kX + x; }

    // Waits until the thumb's left edge shows at `left`, filled up to its middle.
    bool ThumbAt(int left) {
        const auto expected = [&](int x) {
            if (x >= left && x < left + 10) {
                return kThumb;
            }
            return x < left + 5 ? kFilled : kBar;
        };
        std::vector<std::uint32_t> row;
        const bool shown = PumpUntil([&] {
            row = ScreenPart(RECT{Column(0), Row(), Column(kWidth), Row() + 1}).pixels;
            if (row.size() != static_cast<size_t>(kWidth)) {
                return false;
            }
            for (int x = 0; x < kWidth; ++x) {
                if (row[static_cast<size_t>(x)] != expected(x)) {
                    return false;
                }
            }
            return true;
        });
        if (!shown) {
            const auto thumb = std::find(row.begin(), row.end(), kThumb);
            ADD_FAILURE() << "thumb at " << (thumb - row.begin()) << ", wanted " << left;
        }
        return shown;
    }

    static int Position(IWindow* slider) {
        int position = -1;
        slider->SendMessageW(UIM_PROGRESS_GETPOS, 0, reinterpret_cast<LPARAM>(&position));
        return position;
    }

    // The positions the panel was told of, in order.
    static std::vector<int> Told(TestDialog& dialog) {
        std::vector<int> told;
        for (const Seen& seen : dialog.Of(UIM_SLIDER_POSCHANGED)) {
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(seen.lParam)), u"Volume");
            told.push_back(static_cast<int>(seen.wParam));
        }
        return told;
    }
};

TEST_F(Sliders, PositionsAreLimitedToTheRangeAndChangesAreTold) {
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* slider = dialog.Control(u"Volume");
        ASSERT_NE(slider, nullptr);
        ASSERT_TRUE(ThumbAt(0));
        const struct {
            LPARAM max;
            LPARAM position;
            int stored;
            int thumb;
        } kCases[] = {
            {100, 50, 50, 95},       {100, -5, 0, 0}, // below 0: 0
            {100, 150, 100, kLimit},                  // above the maximum: the maximum
            {100, 100, 100, kLimit},                  // unchanged: nobody is told
            {7, 3, 3, 81},           {0, 30, 0, 0},   // an empty range has one position
        };
        std::vector<int> told;
        int last = 0;
        for (const auto& step : kCases) {
            SCOPED_TRACE(std::to_string(step.position) + " of " + std::to_string(step.max));
            slider->SendMessageW(UIM_PROGRESS_SETRANGE, 0, step.max);
            if (last > step.max) {
                // A smaller range pulls the position in, and says so.
                last = static_cast<int>(step.max);
                told.push_back(last);
            }
            slider->SendMessageW(UIM_PROGRESS_SETPOS, 0, step.position);
            EXPECT_EQ(Position(slider), step.stored);
            EXPECT_TRUE(ThumbAt(step.thumb));
            if (step.stored != last) {
                told.push_back(step.stored);
                last = step.stored;
            }
            EXPECT_EQ(Told(dialog), told);
        }
        dialog.Destroy();
    });
}

TEST_F(Sliders, PressesDragsAndKeysMoveTheThumb) {
    FakeInput input(m_xvfb.display());
    OnNewUiThread([&] {
        TestDialog dialog;
        ASSERT_TRUE(Open(dialog, u"Panel"));
        IWindow* slider = dialog.Control(u"Volume");
        ASSERT_TRUE(ThumbAt(0));

        // A press beside the thumb brings its left edge there.
        input.Click(Column(100), Row());
        ASSERT_TRUE(ThumbAt(100));
        EXPECT_EQ(Position(slider), 100 * 100 / kLimit);
        // Dragged by its middle, it follows the pointer and stops at the end.
        input.MoveTo(Column(105), Row());
        input.Button(true);
        input.MoveTo(Column(155), Row());
        EXPECT_TRUE(ThumbAt(150));
        EXPECT_EQ(Position(slider), 150 * 100 / kLimit);
        input.MoveTo(Column(kWidth + 80), Row());
        EXPECT_TRUE(ThumbAt(kLimit));
        input.Button(false);
        EXPECT_EQ(Position(slider), 100);
        const std::vector<int> told = Told(dialog);
        ASSERT_GE(told.size(), 3u);
        EXPECT_EQ(told.front(), 52);
        EXPECT_EQ(told.back(), 100);

        // The press gave it the focus: keys move it.
        input.Tap(XK_Left);
        ASSERT_TRUE(PumpUntil([&] { return Position(slider) == 99; }));
        input.Tap(XK_Home);
        ASSERT_TRUE(PumpUntil([&] { return Position(slider) == 0; }));
        EXPECT_TRUE(ThumbAt(0));
        input.Tap(XK_Prior);
        ASSERT_TRUE(PumpUntil([&] { return Position(slider) == 10; }));
        dialog.Destroy();
    });
}

} // namespace
} // namespace uitest
