/*
 * Tests CRange, which places a rectangle from a fixed size and anchors that tie one of its points
 * to a point of the parent or of a named sibling. Place builds a fresh CRange, asks GetRect for
 * client coordinates against a parent, and returns them. The AnchorLayout fixture keeps a
 * FakeWindow root at screen (100, 50), sized 493 × 284, and AddChild turns each placed rectangle
 * back into screen coordinates so that later anchors can aim at it by name. The tests cover the
 * shipped layout, edge cases, a parent resize and ranges loaded from XML through LoadRange.
 */
#include "BrimbleUI/BrimbleLayout.h"
#include "ui/resources/XmlParser.h"

#include "FakeWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace BrimbleUI {
// Readable failures.
void PrintTo(const RECT& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace BrimbleUI

using namespace BrimbleUI;
using uitest::FakeWindow;

namespace {

using P = CRange::Position;

// One AddAnchor call: the range's point `position` goes to the point `aimPosition` of the window
// named by `aim`, shifted by (x, y); the tests use an empty name and nullptr alike for the parent
// itself.
struct Anchor {
    P position;
    const char16_t* aim;
    P aimPosition;
    int x;
    int y;
};

RECT Place(IWindow* parent, int width, int height, std::initializer_list<Anchor> anchors) {
    CRange range;
    range.SetWidth(width);
    range.SetHeight(height);
    for (const Anchor& a : anchors) {
        range.AddAnchor(a.position, a.aim, a.aimPosition, a.x, a.y);
    }
    // Every field starts at -9, so a side that GetRect leaves unwritten shows up in the
    // comparison.
    RECT rect{-9, -9, -9, -9};
    // Every call is expected to succeed; the one failure case in EdgeCases calls GetRect directly
    // instead.
    EXPECT_EQ(range.GetRect(parent, &rect), 1);
    return rect;
}

// The main window of the shipped skin: 493 × 284, here at (100, 50) on the screen so that the
// conversion to client coordinates shows.
class AnchorLayout : public ::testing::Test {
protected:
    static constexpr int kLeft = 100;
    static constexpr int kTop = 50;
    // FakeWindow takes screen coordinates, while GetRect answers relative to the parent's screen
    // origin (kLeft, kTop).
    FakeWindow root{u"MainDlg", RECT{kLeft, kTop, kLeft + 493, kTop + 284}};
    std::vector<std::unique_ptr<FakeWindow>> children;

    // Places a child like the parent's relayout does, then adds it so later anchors can aim at it.
    RECT AddChild(const char16_t* name, int width, int height, Anchor anchor) {
        // Place answers in client coordinates, so kLeft and kTop are added back before the child
        // window is created in screen coordinates.
        const RECT client = Place(&root, width, height, {anchor});
        children.push_back(
            std::make_unique<FakeWindow>(name, RECT{client.left + kLeft, client.top + kTop,
                                                    client.right + kLeft, client.bottom + kTop}));
        // The child has to be in the root before any later anchor names it, or that anchor finds
        // no such sibling.
        root.AddChild(children.back().get());
        return client;
    }
};

// Worked example for Begin: Path's RightBottom is (462, 189), and the offset (-165, 48) puts
// Begin's RightTop at (297, 237); width 90 and height 30 then give (207, 237, 297, 267).
TEST_F(AnchorLayout, ShippedMainWindowPlacesEveryControl) {
    const struct {
        const char16_t* name;
        int width;
        int height;
        Anchor anchor;
        RECT expected;
    } controls[] = {
        {u"Path", 431, 30, {P::LeftTop, u"", P::LeftTop, 31, 159}, {31, 159, 462, 189}},
        {u"Browse", 18, 17, {P::RightTop, u"Path", P::RightTop, -8, 6}, {436, 165, 454, 182}},
        {u"Begin", 90, 30, {P::RightTop, u"Path", P::RightBottom, -165, 48}, {207, 237, 297, 267}},
        {u"Pause", 90, 30, {P::LeftTop, u"Begin", P::LeftTop, 0, 0}, {207, 237, 297, 267}},
        {u"Install", 90, 30, {P::LeftTop, u"Begin", P::LeftTop, 0, 0}, {207, 237, 297, 267}},
        {u"Progress", 429, 14, {P::LeftTop, u"Path", P::LeftTop, 1, 38}, {32, 197, 461, 211}},
        {u"DownloadSpeed",
         61,
         22,
         {P::RightTop, u"Progress", P::RightBottom, -4, 1},
         {396, 212, 457, 234}},
        {u"Close", 18, 18, {P::LeftTop, nullptr, P::LeftTop, 461, 76}, {461, 76, 479, 94}},
        {u"Min", 17, 9, {P::RightTop, u"Close", P::LeftTop, -6, 4}, {438, 80, 455, 89}},
    };
    // The controls are added in table order because each anchor may aim only at a control added
    // before it.
    for (const auto& c : controls) {
        // The name is narrowed one code unit at a time, which is enough for these ASCII names.
        EXPECT_EQ(AddChild(c.name, c.width, c.height, c.anchor), c.expected)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
}

TEST_F(AnchorLayout, EdgeCases) {
    // Only a size: the parent's screen origin negated.
    EXPECT_EQ(Place(&root, 10, 10, {}), (RECT{-kLeft, -kTop, -kLeft, -kTop}));
    // A Top anchor moves only the vertical edges; aiming at Left gives y = 0 without offset.
    EXPECT_EQ(
        Place(&root, 10, 20, {{P::LeftTop, u"", P::LeftTop, 5, 5}, {P::Top, u"", P::Left, 7, 9}}),
        (RECT{5, -kTop, 15, 20 - kTop}));
    // Centre positions use the size as stored, -1 included.
    EXPECT_EQ(Place(&root, -1, -1, {{P::CenterCenter, u"", P::CenterCenter, 0, 0}}),
              (RECT{246, 142, 245, 141}));
    // The parent's CenterBottom is (493 / 2, 284) = (246, 284), and the offset moves it to (246,
    // 274); half of width 20 and half of height 11 (5) give left 236 and top 269, and right and
    // bottom add the full size.
    EXPECT_EQ(Place(&root, 20, 11, {{P::CenterCenter, u"", P::CenterBottom, 0, -10}}),
              (RECT{236, 269, 256, 280}));
    // Stretched between the parent's left and right edges.
    EXPECT_EQ(Place(&root, -1, 20,
                    {{P::LeftTop, u"", P::LeftTop, 10, 5}, {P::Right, u"", P::Right, -10, 99}}),
              (RECT{10, 5, 483, 25}));
    // A sibling that does not exist: the desktop (empty without a display connection).
    EXPECT_EQ(Place(&root, 10, 10, {{P::LeftTop, u"Nobody", P::RightBottom, 3, 4}}),
              (RECT{3 - kLeft, 4 - kTop, 13 - kLeft, 14 - kTop}));
    // Without parent the rectangle stays in screen coordinates.
    EXPECT_EQ(Place(nullptr, 10, 10, {{P::RightBottom, u"", P::LeftTop, 3, 4}}),
              (RECT{-7, -6, 3, 4}));
    // A range with neither size nor anchors is enough here, because GetRect returns 0 as soon as
    // the output pointer is null.
    CRange range;
    EXPECT_EQ(range.GetRect(&root, nullptr), 0);
}

TEST_F(AnchorLayout, AnchorsFollowTheParentWhenItIsResized) {
    // With the range's RightBottom on the parent's RightBottom, the rectangle ends 5 pixels inside
    // both of the parent's far edges.
    const Anchor corner{P::RightBottom, u"", P::RightBottom, -5, -5};
    EXPECT_EQ(Place(&root, 10, 10, {corner}), (RECT{478, 269, 488, 279}));
    // Only the width and height change (600 × 300), so the expected corner moves from (488, 279)
    // to (595, 295).
    root.SetScreenRect(RECT{kLeft, kTop, kLeft + 600, kTop + 300});
    EXPECT_EQ(Place(&root, 10, 10, {corner}), (RECT{585, 285, 595, 295}));
}

// Lets unique_ptr end the parser by calling its Release method instead of delete.
struct ParserDeleter {
    void operator()(IXmlParser* parser) const { parser->Release(); }
};

// The parser is held by the caller, so it stays alive after LoadRange returns; resetting it first
// releases the one from the previous call.
IRange* LoadFromXml(const std::string& xml, std::unique_ptr<IXmlParser, ParserDeleter>& parser) {
    parser.reset(new CXmlParser(nullptr));
    EXPECT_EQ(parser->Parse(xml.data(), static_cast<int>(xml.size())), 1);
    return LoadRange(nullptr, parser->GetRoot());
}

TEST_F(AnchorLayout, RangesLoadFromXml) {
    std::unique_ptr<IXmlParser, ParserDeleter> parser;
    IRange* range = LoadFromXml("<Range><Size cx=\"18\" cy=\"17\"/><Anchors>"
                                "<Anchor position=\"RIGHTTOP\" anchorAim=\"Path\" "
                                "aimPosition=\"righttop\"><Offset x=\"-8\" y=\"6\"/></Anchor>"
                                "</Anchors></Range>",
                                parser);
    ASSERT_NE(range, nullptr);
    // Path must exist in the root before GetRect can aim at it; the loaded anchor is the Browse
    // anchor from the shipped table, and the position words match whatever their case.
    AddChild(u"Path", 431, 30, {P::LeftTop, u"", P::LeftTop, 31, 159});
    RECT rect{};
    range->GetRect(&root, &rect);
    EXPECT_EQ(rect, (RECT{436, 165, 454, 182}));
    // Copy hands back the same object, so the two Destroy calls match the load and the copy.
    EXPECT_EQ(range->Copy(), range);
    range->Destroy();
    range->Destroy();

    // Unknown or missing words mean LeftTop; a missing offset is (0, 0); a missing size is free.
    range = LoadFromXml("<Range><Anchors><Anchor position=\"Middle\"/>"
                        "<Anchor position=\"Left\" aimPosition=\"Right\"/></Anchors></Range>",
                        parser);
    ASSERT_NE(range, nullptr);
    range->GetRect(&root, &rect);
    // Top 0 comes from the LeftTop anchor that "Middle" falls back to. The second anchor
    // overwrites left with the parent's right edge, 493. Without a size, right and bottom keep the
    // negated screen origin, as in the size-only case.
    EXPECT_EQ(rect, (RECT{493, 0, -kLeft, -kTop}));
    range->Destroy();

    // A Range element with neither Size nor Anchors loads as nullptr, while a Size with only cx is
    // enough.
    EXPECT_EQ(LoadFromXml("<Range><Other/></Range>", parser), nullptr);
    range = LoadFromXml("<Range><Size cx=\"5\"/></Range>", parser);
    ASSERT_NE(range, nullptr);
    range->Destroy();
}

} // namespace
