/*
 * Computes a window's rectangle from anchors, each tying a point of the window to a point of an
 * aim window's screen rectangle plus an offset. GetRect starts from an all-zero rectangle, applies
 * the anchors in the order they were added, then converts the result into the parent's client
 * coordinates. An anchor writes only the edges its position names, and later anchors overwrite
 * earlier ones, so two anchors can pin opposite edges of a window whose size is not fixed. Copy
 * and Destroy share one object by count.
 */
#include "BrimbleUI/BrimbleLayout.h"
#include "BrimbleUI/BrimbleWindow.h"

#include "ui/layout/DesktopRect.h"

namespace BrimbleUI {

namespace {

// Which end of a span a position names; None when the position says nothing in that direction, as
// Left does vertically.
enum class Edge { Start, Center, End, None };

// The horizontal and vertical part of a position.
Edge HorizontalOf(CRange::Position position) {
    switch (position) {
    case CRange::Left:
    case CRange::LeftTop:
    case CRange::LeftCenter:
    case CRange::LeftBottom:
        return Edge::Start;
    case CRange::Right:
    case CRange::RightTop:
    case CRange::RightCenter:
    case CRange::RightBottom:
        return Edge::End;
    case CRange::CenterTop:
    case CRange::CenterCenter:
    case CRange::CenterBottom:
        return Edge::Center;
    case CRange::Top:
    case CRange::Bottom:
        break;
    }
    return Edge::None;
}

Edge VerticalOf(CRange::Position position) {
    switch (position) {
    case CRange::Top:
    case CRange::LeftTop:
    case CRange::CenterTop:
    case CRange::RightTop:
        return Edge::Start;
    case CRange::Bottom:
    case CRange::LeftBottom:
    case CRange::CenterBottom:
    case CRange::RightBottom:
        return Edge::End;
    case CRange::LeftCenter:
    case CRange::CenterCenter:
    case CRange::RightCenter:
        return Edge::Center;
    case CRange::Left:
    case CRange::Right:
        break;
    }
    return Edge::None;
}

// The coordinate of a point of [start, end); 0 when the position has no part in this direction.
int PointOf(Edge edge, int start, int end) {
    switch (edge) {
    case Edge::Start:
        return start;
    case Edge::End:
        return end;
    case Edge::Center:
        // Example: the center of [100, 301) is 100 + 201 / 2 = 200.
        return start + (end - start) / 2;
    case Edge::None:
        break;
    }
    return 0;
}

// Places one pair of edges at `point` for the window's own position; `size` -1 is not fixed.
void PlaceEdges(Edge edge, int point, int size, std::int32_t& start, std::int32_t& end) {
    // With a fixed size the opposite edge follows from it, e.g. End at 500 with size 120 gives
    // [380, 500); with size -1 only the named edge moves and the other keeps what an earlier
    // anchor or the initial zero left.
    switch (edge) {
    case Edge::Start:
        start = point;
        if (size != -1) {
            end = point + size;
        }
        break;
    case Edge::End:
        end = point;
        if (size != -1) {
            start = point - size;
        }
        break;
    case Edge::Center:
        // The size is used as stored, also when it is not fixed.
        start = point - size / 2;
        end = point + size - size / 2;
        break;
    case Edge::None:
        break;
    }
}

} // namespace

void CRange::AddAnchor(Position position, const char16_t* aim, Position aimPosition, int x, int y) {
    // A null aim is stored as the empty name, which GetAimWnd reads as the parent itself.
    m_anchors.push_back(CAnchor{position, aim != nullptr ? aim : u"", aimPosition, x, y});
}

int CRange::GetRect(IWindow* parent, RECT* rect) {
    // Returns 0 only for a null rect; edges no anchor sets stay 0 in screen terms before the
    // conversion.
    if (rect == nullptr) {
        return 0;
    }
    *rect = RECT{0, 0, 0, 0};
    for (const CAnchor& anchor : m_anchors) {
        CalculateRange(anchor, parent, rect);
    }
    if (parent != nullptr) {
        parent->ScreenToClient(rect);
    }
    return 1;
}

IRange* CRange::Copy() {
    ++m_refs;
    return this;
}

void CRange::Destroy() {
    if (--m_refs == 0) {
        delete this;
    }
}

// Example: aim {0, 0, 800, 600}, aimPosition and position RightBottom, offset (-10, -10), width
// 200, height 100: x = 790 gives right 790 and left 590, y = 590 gives bottom 590 and top 490.
void CRange::CalculateRange(const CAnchor& anchor, IWindow* parent, RECT* rect) {
    RECT aim{};
    IWindow* aimWindow = GetAimWnd(parent, anchor.aim);
    if (aimWindow != nullptr) {
        aimWindow->GetWindowRect(&aim);
    } else {
        aim = DesktopRect();
    }
    const Edge aimHorizontal = HorizontalOf(anchor.aimPosition);
    const Edge aimVertical = VerticalOf(anchor.aimPosition);
    int x = PointOf(aimHorizontal, aim.left, aim.right);
    int y = PointOf(aimVertical, aim.top, aim.bottom);
    // An aim point without a horizontal (vertical) part takes no offset in that direction.
    if (aimHorizontal != Edge::None) {
        x += anchor.x;
    }
    if (aimVertical != Edge::None) {
        y += anchor.y;
    }
    PlaceEdges(HorizontalOf(anchor.position), x, m_width, rect->left, rect->right);
    PlaceEdges(VerticalOf(anchor.position), y, m_height, rect->top, rect->bottom);
}

IWindow* CRange::GetAimWnd(IWindow* parent, const std::u16string& name) {
    // Without a parent every anchor measures against the desktop; otherwise the empty name means
    // the parent, any other name a direct child, and a null result from GetChild also falls back
    // to the desktop in CalculateRange.
    if (parent == nullptr) {
        return nullptr;
    }
    return name.empty() ? parent : parent->GetChild(name.c_str());
}

} // namespace BrimbleUI
