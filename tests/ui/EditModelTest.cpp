// The edit box's content and lines without a window: runs that merge and split, character
// boundaries around surrogate pairs, the text given out, and how items are set into lines.

#include "ui/controls/EditLayout.h"
#include "ui/controls/EditText.h"
#include "ui/resources/ResMgr.h"

#include <gtest/gtest.h>

namespace {

using namespace BrimbleUI;

constexpr Color kWhite{255, 255, 255, 255};
constexpr Color kRed{255, 0, 0, 255};

EditRun TextRun(Color color = kWhite) {
    EditRun run;
    run.color = color;
    return run;
}

EditRun Special(RunKind kind, std::u16string data = {}) {
    EditRun run;
    run.kind = kind;
    run.data = std::move(data);
    return run;
}

// The runs as "kind:start+length" words, for comparing.
std::string Shape(const EditText& text) {
    std::string shape;
    for (const EditRun& run : text.Runs()) {
        shape += (shape.empty() ? "" : " ") + std::to_string(static_cast<int>(run.kind)) + ":" +
                 std::to_string(run.start) + "+" + std::to_string(run.length);
    }
    return shape;
}

std::u16string Out(const EditText& text) {
    return text.GiveOut(0, text.Length(), [](const EditRun& run) { return run.data; });
}

TEST(EditText, RunsOfOneColourMergeAndOthersSplitThem) {
    EditText text;
    text.Insert(0, TextRun(), u"ab");
    text.Insert(2, TextRun(), u"cd");
    EXPECT_EQ(Shape(text), "0:0+4"); // typed one after the other: one run
    text.Insert(2, TextRun(kRed), u"X");
    EXPECT_EQ(Shape(text), "0:0+2 0:2+1 0:3+2");
    text.Insert(1, Special(RunKind::Link, u"https://example.invalid"), u"L");
    EXPECT_EQ(Shape(text), "0:0+1 1:1+1 0:2+1 0:3+1 0:4+2");
    // Deleting the red letter and the link joins the white text again.
    text.Erase(1, 4);
    EXPECT_EQ(Shape(text), "0:0+3");
    EXPECT_EQ(text.Buffer(), u"acd");
    text.Insert(3, Special(RunKind::Break), {});
    text.Insert(4, Special(RunKind::Image, u":)"), {});
    EXPECT_EQ(Shape(text), "0:0+3 3:3+1 2:4+1");
    EXPECT_EQ(Out(text), u"acd\r\n:)");
    EXPECT_EQ(text.GiveOut(1, 4, [](const EditRun&) { return std::u16string(); }), u"cd\r\n");
    text.Clear();
    EXPECT_TRUE(text.Runs().empty());
    EXPECT_EQ(text.Length(), 0);
}

TEST(EditText, BoundariesNeverSplitASurrogatePair) {
    EditText text;
    // a, U+1F600 (two units), b
    text.Insert(0, TextRun(), u"a\U0001F600b");
    ASSERT_EQ(text.Length(), 4);
    const struct {
        int position;
        int previous;
        int next;
        int snapped;
    } kCases[] = {{0, 0, 1, 0}, {1, 0, 3, 1}, {2, 1, 3, 1}, {3, 1, 4, 3}, {4, 3, 4, 4}};
    for (const auto& step : kCases) {
        SCOPED_TRACE(step.position);
        EXPECT_EQ(text.Previous(step.position), step.previous);
        EXPECT_EQ(text.Next(step.position), step.next);
        EXPECT_EQ(text.Snap(step.position), step.snapped);
    }
    // A range ending inside the pair stops before it; one starting inside takes all of it.
    text.Erase(0, 2);
    EXPECT_EQ(text.Buffer(), u"\U0001F600b");
    text.Erase(1, 2);
    EXPECT_EQ(text.Buffer(), u"b");
    // An insertion inside a pair goes before it.
    text.Insert(0, TextRun(), u"\U0001F600");
    text.Insert(1, TextRun(), u"x");
    EXPECT_EQ(text.Buffer(), u"x\U0001F600b");
}

class EditLayoutTest : public testing::Test {
protected:
    void SetUp() override {
        m_font = m_resMgr.LoadFont(u"DejaVu Sans Mono", -12, 400, 0);
        ASSERT_NE(m_font, nullptr);
        m_digit = GlyphMetrics().Of(m_font, U'0').width;
        ASSERT_GT(m_digit, 0);
    }
    void TearDown() override {
        if (m_font != nullptr) {
            m_font->Release();
        }
    }

    EditRun Run(RunKind kind = RunKind::Text) {
        EditRun run = Special(kind);
        run.font = SkinRef<IFont>::Share(m_font);
        return run;
    }
    EditLayout Lay(const EditText& text, int width, bool wrap, bool password = false) {
        EditLayoutOptions options;
        options.width = width;
        options.wrap = wrap;
        options.password = password;
        options.lineHeight = 12;
        EditLayout layout;
        layout.Build(text, options, m_metrics);
        return layout;
    }

    CResMgr m_resMgr;
    IFont* m_font = nullptr;
    GlyphMetrics m_metrics;
    int m_digit = 0;
};

TEST_F(EditLayoutTest, MultilineTextWrapsByCharacterAndSingleLineTextOverflows) {
    EditText text;
    text.Insert(0, Run(), u"0123456789");
    // Four digits fit a line: 4 + 4 + 2.
    const EditLayout wrapped = Lay(text, 4 * m_digit + 1, true);
    ASSERT_EQ(wrapped.Lines().size(), 3u);
    EXPECT_EQ(wrapped.Lines()[1].first, 4);
    EXPECT_EQ(wrapped.Lines()[2].count, 2);
    EXPECT_EQ(wrapped.Lines()[1].top, wrapped.Lines()[0].height + 4);
    EXPECT_EQ(wrapped.ContentHeight(), wrapped.Lines()[2].top + wrapped.Lines()[2].height);
    const EditLayout single = Lay(text, 4 * m_digit + 1, false);
    ASSERT_EQ(single.Lines().size(), 1u);
    EXPECT_LT(single.Lines()[0].remaining, 0);
    EXPECT_EQ(single.TotalWidth(), 10 * m_digit);
    // A position where a line wraps shows at the start of the next line, or at the end of its
    // own when the caret was put there.
    EXPECT_EQ(wrapped.LineOf(4), 1);
    EXPECT_EQ(wrapped.LineOf(4, true), 0);
    EXPECT_EQ(wrapped.XOf(0, 4), 4 * m_digit);
}

TEST_F(EditLayoutTest, BreaksBeginLinesAndALeadingBreakLeavesAnEmptyFirstLine) {
    EditText text;
    text.Insert(0, Run(RunKind::Break), {});
    text.Insert(1, Run(), u"ab");
    text.Insert(3, Run(RunKind::Break), {});
    const EditLayout layout = Lay(text, 1000, true);
    ASSERT_EQ(layout.Lines().size(), 3u);
    EXPECT_EQ(layout.Lines()[0].count, 0);
    EXPECT_EQ(layout.Lines()[1].first, 0);
    EXPECT_EQ(layout.Lines()[2].first, 3);
    // Before a break the caret ends the line above; after it, it starts its line.
    EXPECT_EQ(layout.LineOf(0), 0);
    EXPECT_EQ(layout.LineOf(1), 1);
    EXPECT_EQ(layout.LineOf(3), 1);
    EXPECT_EQ(layout.LineOf(4), 2);
    EXPECT_EQ(layout.XOf(1, 3), 2 * m_digit);
    // A click left of a line's text lands after the break that begins it; on the right half of
    // a character it lands after that character.
    EXPECT_EQ(layout.PositionAt(1, 0), 1);
    EXPECT_EQ(layout.PositionAt(1, m_digit / 2 + 1), 2);
    EXPECT_EQ(layout.PositionAt(1, 5000), 3);
    EXPECT_EQ(layout.PositionAt(2, 5000), 4);
}

TEST_F(EditLayoutTest, PasswordsAreMeasuredAsStars) {
    EditText text;
    text.Insert(0, Run(), u"ii\U0001F600");
    const int star = m_metrics.Of(m_font, U'*').width;
    const EditLayout layout = Lay(text, 1000, false, true);
    EXPECT_EQ(layout.TotalWidth(), 3 * star);
    // The pair is one character: one star, and no place between its halves.
    EXPECT_EQ(layout.WidthAt(3), 0);
    EXPECT_EQ(layout.PositionAt(0, 2 * star + star / 2 + 1), 4);
}

} // namespace
