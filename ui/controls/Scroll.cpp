/*
 * Runs an image-skinned scroll bar. Messages set its looks and its maximum, page and position.
 * Each paint, hit test and mouse step rebuilds a Layout from the client rectangle and those values
 * instead of keeping one. A press records the pressed part and captures the mouse: on the thumb it
 * starts a drag that keeps its own thumb offset, and on the track it jumps the thumb. A release
 * over the arrow that was pressed sends a line step. Every change reaches the parent through
 * Notify, and two free functions at the end attach a bar to an owner or build one from skin XML.
 */
#include "ui/controls/Scroll.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"
#include "ui/framework/FrameWnd.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// A thumb shorter than this could not be grabbed; it only shrinks further on a shorter track.
constexpr int kMinThumbLength = 8;
// Positions travel in the high word of the notification.
constexpr int kLargestPosition = 0xFFFF;

// Covers the client's whole width or height across the bar and runs from start to end along it, so
// the same call serves both directions.
RECT Span(bool vertical, const RECT& client, int start, int end) {
    return vertical ? RECT{client.left, start, client.right, end}
                    : RECT{start, client.top, end, client.bottom};
}

// A missing image counts as 0, so its arrow takes no room.
int LengthOf(IImage* image, bool vertical) {
    if (image == nullptr) {
        return 0;
    }
    return vertical ? image->GetHeight() : image->GetWidth();
}

} // namespace

// Every message is marked handled first. The cases that break out of the switch then reach
// CWndKernel with handled already set.
LRESULT CScroll::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam, int& handled) {
    handled = 1;
    switch (message) {
    case UIM_SCROLL_SETLOOKS:
        // wParam names the part and lParam points to four images in look order: normal, hover,
        // pushed, disabled.
        return SetLooks(wParam, reinterpret_cast<IImage* const*>(lParam));
    case UIM_SCROLL_SETMAX:
    case UIM_SCROLL_SETPAGE:
    case UIM_SCROLL_SETPOS:
        return SetValue(message, wParam);
    case UIM_SCROLL_GETMAX:
        return m_max;
    case UIM_SCROLL_GETPAGE:
        return m_page;
    case UIM_SCROLL_GETPOS:
        return m_pos;
    case UIM_PAINT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // a quick second press on an arrow is a press too
        OnButtonDown(POINT{LParamX(lParam), LParamY(lParam)});
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(POINT{LParamX(lParam), LParamY(lParam)});
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(POINT{LParamX(lParam), LParamY(lParam)});
        return 0;
    // Losing the capture ends any press or drag, however it happens, so the thumb falls back to
    // the place m_pos gives.
    case WM_CAPTURECHANGED:
        m_pressed = Part::None;
        m_dragging = false;
        InvalidateRect(nullptr);
        return 0;
    case WM_MOUSELEAVE:
        if (m_hover != Part::None) {
            m_hover = Part::None;
            InvalidateRect(nullptr);
        }
        break;
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

// Rejects a part past UISP_BOTTOM or a null array. Only non-null entries replace a look, so a
// later call can add one look without wiping those set earlier.
LRESULT CScroll::SetLooks(WPARAM part, IImage* const* images) {
    if (part > UISP_BOTTOM || images == nullptr) {
        return 0;
    }
    for (unsigned index = 0; index < 4; ++index) {
        if (images[index] != nullptr) {
            m_looks[part][index] = SkinRef<IImage>::Share(images[index]);
        }
    }
    InvalidateRect(nullptr);
    return 1;
}

// Values are first cut to 0xFFFF because Notify carries the position in 16 bits. A new maximum
// pulls the position down to it. A page must stay below the maximum and a position must not pass
// it; otherwise the call returns 0 and changes nothing. With max 100, SETPAGE 100 fails and 99
// succeeds.
LRESULT CScroll::SetValue(std::uint32_t message, WPARAM value) {
    const int wanted = static_cast<int>(std::min<WPARAM>(value, kLargestPosition));
    switch (message) {
    case UIM_SCROLL_SETMAX:
        m_max = wanted;
        m_pos = std::min(m_pos, m_max);
        break;
    case UIM_SCROLL_SETPAGE:
        if (wanted >= m_max) {
            return 0;
        }
        m_page = wanted;
        break;
    default:
        if (wanted > m_max) {
            return 0;
        }
        m_pos = wanted;
        break;
    }
    InvalidateRect(nullptr);
    return 1;
}

// Without a normal look for both arrows the layout stays invalid. Otherwise each arrow takes its
// image length from its end of the client, and the bottom arrow never starts before the top one
// ends.
CScroll::Layout CScroll::ComputeLayout() const {
    Layout layout;
    IImage* top = m_looks[UISP_TOP][UIBL_NORMAL].Get();
    IImage* bottom = m_looks[UISP_BOTTOM][UIBL_NORMAL].Get();
    if (top == nullptr || bottom == nullptr) {
        return layout;
    }
    const bool vertical = IsVertical();
    const RECT client = ClientRect();
    const int start = vertical ? client.top : client.left;
    const int end = vertical ? client.bottom : client.right;
    // With a vertical client of 0..100 and 16-pixel arrows, this gives top 0..16, bottom 84..100
    // and a 68-pixel track. A client of 20 gives top 0..16, bottom 16..20 and an empty track.
    const int topEnd = std::min(end, start + LengthOf(top, vertical));
    const int bottomStart = std::max(topEnd, end - LengthOf(bottom, vertical));
    layout.valid = true;
    layout.top = Span(vertical, client, start, topEnd);
    layout.bottom = Span(vertical, client, bottomStart, end);
    layout.trackStart = topEnd;
    layout.trackLength = bottomStart - topEnd;
    const int track = layout.trackLength;
    // When nothing can scroll, the thumb fills the track. Otherwise its length is page/max of the
    // track, held between kMinThumbLength (or the track, if shorter) and the track. Page 20, max
    // 100 and track 68 give 13; page 1 gives 0, which is raised to 8.
    if (m_max <= 0 || m_page >= m_max) {
        layout.thumbLength = track;
    } else {
        const long long length = static_cast<long long>(m_page) * track / m_max;
        layout.thumbLength = static_cast<int>(
            std::clamp<long long>(length, std::min(track, kMinThumbLength), track));
    }
    // During a drag the thumb sits where the pointer put it, not at the rounded position, so it
    // follows the pointer pixel by pixel.
    layout.thumbOffset = m_dragging ? m_dragOffset : OffsetOf(layout, m_pos);
    layout.thumb = Span(vertical, client, layout.trackStart + layout.thumbOffset,
                        layout.trackStart + layout.thumbOffset + layout.thumbLength);
    return layout;
}

// Maps 0..max-page linearly onto the thumb's room. With range 68-13 = 55, max 100, page 20 and
// position 10, the offset is 550/80 = 6.
int CScroll::OffsetOf(const Layout& layout, int position) const {
    const int range = layout.trackLength - layout.thumbLength;
    if (m_max <= 0 || m_max <= m_page || range <= 0) {
        return 0;
    }
    const long long offset = static_cast<long long>(range) * position / (m_max - m_page);
    return static_cast<int>(std::clamp<long long>(offset, 0, range));
}

// The inverse of OffsetOf, rounding down: offset 6 with range 55 and max-page 80 gives 480/55 = 8.
// A round trip from position 10 therefore comes back as 8.
int CScroll::PositionAt(const Layout& layout, int offset) const {
    const int range = layout.trackLength - layout.thumbLength;
    const int largest = std::max(0, m_max - m_page);
    if (range <= 0) {
        return 0;
    }
    const long long position = static_cast<long long>(offset) * largest / range;
    return static_cast<int>(std::clamp<long long>(position, 0, largest));
}

// The arrows are tested before the thumb. Any other point inside the client counts as track.
CScroll::Part CScroll::PartAt(const Layout& layout, POINT point) const {
    const RECT client = ClientRect();
    if (!layout.valid || !RectContains(client, point)) {
        return Part::None;
    }
    if (RectContains(layout.top, point)) {
        return Part::TopArrow;
    }
    if (RectContains(layout.bottom, point)) {
        return Part::BottomArrow;
    }
    return RectContains(layout.thumb, point) ? Part::Thumb : Part::Track;
}

// Capture comes first so that moves and the release come back here even off the bar. The pressed
// part also counts as hovered, so it shows its pushed look at once. Arrow presses do nothing until
// the release.
void CScroll::OnButtonDown(POINT point) {
    SetCapture();
    const Layout layout = ComputeLayout();
    m_pressed = PartAt(layout, point);
    m_hover = m_pressed;
    InvalidateRect(nullptr);
    const int along = Along(point) - layout.trackStart;
    if (m_pressed == Part::Thumb) {
        m_dragging = true;
        // Keeps the pointer's place inside the thumb, so the thumb does not jump under the pointer
        // when the drag starts.
        m_grab = along - layout.thumbOffset;
        m_dragOffset = layout.thumbOffset;
    } else if (m_pressed == Part::Track) {
        // The thumb's nearer edge comes to the pointer.
        const int offset = along < layout.thumbOffset ? along : along - layout.thumbLength;
        // With the thumb 13 long at offset 6, a press at 40 gives offset 27, which puts the far
        // edge at the pointer. The move is reported as SB_THUMBPOSITION.
        MoveThumbTo(layout, offset, SB_THUMBPOSITION);
    }
}

// Hover is tracked even without a press. During a drag, a move that keeps the offset returns
// early. A new offset repaints, but the parent hears SB_THUMBTRACK only if that offset maps to a
// new position.
void CScroll::OnMouseMove(POINT point) {
    const Layout layout = ComputeLayout();
    const Part hover = PartAt(layout, point);
    if (hover != m_hover) {
        m_hover = hover;
        InvalidateRect(nullptr);
    }
    if (!m_dragging) {
        return;
    }
    const int range = std::max(0, layout.trackLength - layout.thumbLength);
    const int offset = std::clamp(Along(point) - layout.trackStart - m_grab, 0, range);
    if (offset == m_dragOffset) {
        return;
    }
    m_dragOffset = offset;
    InvalidateRect(nullptr);
    const int position = PositionAt(layout, offset);
    if (position != m_pos) {
        m_pos = position;
        Notify(SB_THUMBTRACK);
    }
}

// The pressed part is saved before the state is cleared. The bar does not move for an arrow; it
// only tells the parent SB_LINEUP or SB_LINEDOWN, and the parent sets the position.
void CScroll::OnButtonUp(POINT point) {
    const Part pressed = m_pressed;
    const Layout layout = ComputeLayout();
    m_pressed = Part::None;
    m_dragging = false;
    ReleaseCapture();
    InvalidateRect(nullptr);
    const Part under = PartAt(layout, point);
    if (pressed == under && pressed == Part::TopArrow) {
        Notify(SB_LINEUP);
    } else if (pressed == under && pressed == Part::BottomArrow) {
        Notify(SB_LINEDOWN);
    }
}

// Clamps the offset into the thumb's room, converts it to a position and returns Notify's result.
bool CScroll::MoveThumbTo(const Layout& layout, int offset, unsigned code) {
    const int range = std::max(0, layout.trackLength - layout.thumbLength);
    m_pos = PositionAt(layout, std::clamp(offset, 0, range));
    InvalidateRect(nullptr);
    return Notify(code);
}

// The position goes in the high 16 bits and the code in the low ones, and lParam is the bar as an
// IWindow. Position 8 with SB_THUMBTRACK gives (8 << 16) | SB_THUMBTRACK.
bool CScroll::Notify(unsigned code) {
    const WPARAM wParam = (static_cast<WPARAM>(m_pos) << 16) | code;
    return NotifyParent(IsVertical() ? WM_VSCROLL : WM_HSCROLL, wParam,
                        reinterpret_cast<LPARAM>(static_cast<IWindow*>(this)));
}

// Disabled takes precedence. The pressed part looks pushed while the pointer is over it and
// hovered while it is off it. Other parts show hover only when nothing is pressed, so a drag does
// not light up the parts it crosses.
unsigned CScroll::LookIndexOf(Part part) const {
    if (!IsEnabled()) {
        return UIBL_DISABLED;
    }
    if (part != Part::None && part == m_pressed) {
        return m_hover == part ? UIBL_PUSHED : UIBL_HOVER;
    }
    return part != Part::None && part == m_hover && m_pressed == Part::None ? UIBL_HOVER
                                                                            : UIBL_NORMAL;
}

// The back is drawn over the whole client before the layout is checked, so a bar without arrow
// looks still shows its back.
void CScroll::Paint(HDC dc) {
    if (dc == nullptr) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    const unsigned backLook = IsEnabled() ? UIBL_NORMAL : UIBL_DISABLED;
    if (IImage* back = LookOrNormal(m_looks[UISP_BACK], backLook)) {
        back->DrawInRect(dc, &client, 0, 1);
    }
    const Layout layout = ComputeLayout();
    if (!layout.valid) {
        return;
    }
    if (IImage* top = LookOrNormal(m_looks[UISP_TOP], LookIndexOf(Part::TopArrow))) {
        top->DrawInRect(dc, &layout.top, 0, 1);
    }
    if (IImage* bottom = LookOrNormal(m_looks[UISP_BOTTOM], LookIndexOf(Part::BottomArrow))) {
        bottom->DrawInRect(dc, &layout.bottom, 0, 1);
    }
    // An empty track leaves a zero-length thumb, and then nothing more is drawn.
    if (layout.thumbLength <= 0) {
        return;
    }
    const unsigned thumbLook = LookIndexOf(Part::Thumb);
    if (IImage* thumb = LookOrNormal(m_looks[UISP_SLIDER], thumbLook)) {
        thumb->DrawInRect(dc, &layout.thumb, 0, 1);
    }
    // The grip, centred on the thumb when it fits there.
    if (IImage* grip = LookOrNormal(m_looks[UISP_SLIDERLINE], thumbLook)) {
        const int width = grip->GetWidth();
        const int height = grip->GetHeight();
        // A grip larger than the thumb in either direction is left out, not clipped. Centring uses
        // integer halves.
        if (width <= RectWidth(layout.thumb) && height <= RectHeight(layout.thumb)) {
            grip->DrawAt(dc, layout.thumb.left + (RectWidth(layout.thumb) - width) / 2,
                         layout.thumb.top + (RectHeight(layout.thumb) - height) / 2, 0);
        }
    }
}

// Refuses a window that is not a kernel, a slot that is already filled, or a bar whose parent is
// not the owner. Any direction other than UISB_ATTACH_HORZ makes the bar vertical.
bool AttachScrollBar(CWndKernel& owner, CWndKernel*& slot, WPARAM direction, IWindow* window) {
    CWndKernel* bar = AsKernel(window);
    if (bar == nullptr || slot != nullptr || bar->Parent() != &owner) {
        return false;
    }
    slot = bar;
    if (direction != UISB_ATTACH_HORZ) {
        bar->SetStyle(bar->Style() | UISB_VERT);
    }
    bar->ShowWindow(0, 0);
    return true;
}

// Reads the "Vertical" style word, then the looks of each part's element from Back to Bottom.
// kParts is indexed by the part value, so its names line up with the UISP_ values in that order.
// The bar is shown only after its looks are in place.
IWindow* CreateScroll(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    static const StyleWord kStyles[] = {{u"Vertical", UISB_VERT}};
    const ControlXml xml(res, element, u"Scroll");
    if (!xml.IsValid()) {
        return nullptr;
    }
    CWndKernel* bar = PlaceControl(parent, xml, UIWC_SCROLL, xml.Style(kStyles), Reuse::Always);
    if (bar == nullptr) {
        return nullptr;
    }
    static const char16_t* const kParts[] = {u"Back", u"Top", u"Slider", u"SliderLine", u"Bottom"};
    for (WPARAM part = UISP_BACK; part <= UISP_BOTTOM; ++part) {
        const ImageLooks looks = ReadImageLooks(res, xml.First(kParts[part]));
        // A part counts only with its normal look.
        if (looks[UIBL_NORMAL]) {
            IImage* images[4] = {looks[UIBL_NORMAL].Get(), looks[UIBL_HOVER].Get(),
                                 looks[UIBL_PUSHED].Get(), looks[UIBL_DISABLED].Get()};
            bar->SendMessageW(UIM_SCROLL_SETLOOKS, part, reinterpret_cast<LPARAM>(images));
        }
    }
    bar->ShowWindow(1, 0);
    return bar;
}

} // namespace BrimbleUI
