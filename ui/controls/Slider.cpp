/*
 * Runs a horizontal slider whose position runs from 0 to m_max while the thumb's left edge,
 * m_fill, runs from 0 to Limit(). Clicks, drags and keys all go through MoveTo. MoveTo clamps the
 * position, places the thumb where the pointer put it or where the position says, and tells the
 * parent only when the position changed. Painting draws the bar, then the filled part up to the
 * thumb's centre, then the thumb. CreateSlider sends UIM_INITIALIZED after the images and sizes.
 */
#include "ui/controls/Slider.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"
#include "ui/controls/StyleWords.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// Sizes travel in 16 bits.
constexpr int kLargestSize = 32767;
// Page Up and Page Down move by a tenth of the range.
constexpr int kPagesPerRange = 10;

} // namespace

LRESULT BrimbleSlider::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                      int& handled) {
    handled = 1;
    switch (message) {
    // Resets the range to 0..100 and the position to 0 without telling the parent, so any range or
    // position set before it is lost.
    case UIM_INITIALIZED:
        m_max = 100;
        m_pos = 0;
        m_fill = 0;
        m_dragging = false;
        InvalidateRect(nullptr);
        return 1;
    // wParam is the filled image and lParam the bar image; a null one keeps the current image.
    case UIM_PROGRESS_SETBAR:
        if (auto* filled = reinterpret_cast<IBackground*>(wParam)) {
            m_filled = SkinRef<IBackground>::Share(filled);
        }
        if (auto* bar = reinterpret_cast<IBackground*>(lParam)) {
            m_bar = SkinRef<IBackground>::Share(bar);
        }
        InvalidateRect(nullptr);
        return 1;
    // Negative values become 0, so the range and the position are never negative.
    case UIM_PROGRESS_SETRANGE:
        SetMaximum(static_cast<int>(std::clamp<LPARAM>(lParam, 0, INT32_MAX)));
        return 0;
    case UIM_PROGRESS_SETPOS:
        MoveTo(static_cast<int>(std::clamp<LPARAM>(lParam, 0, INT32_MAX)));
        return 0;
    case UIM_PROGRESS_GETPOS:
        // A null lParam gets nothing written.
        if (auto* position = reinterpret_cast<int*>(lParam)) {
            *position = m_pos;
        }
        return 0;
    // A new thumb width changes Limit(), so the thumb is placed again from the position.
    case UIM_SLIDER_SETTHUMBWIDTH:
        m_thumbWidth = static_cast<int>(std::clamp<LPARAM>(lParam, 0, kLargestSize));
        PlaceThumb();
        return 1;
    case UIM_SLIDER_SETBARHEIGHT:
        m_barHeight = static_cast<int>(std::clamp<LPARAM>(lParam, 0, kLargestSize));
        InvalidateRect(nullptr);
        return 1;
    case UIM_SLIDER_SETTHUMB:
        m_thumb = SkinRef<IBackground>::Share(reinterpret_cast<IBackground*>(lParam));
        InvalidateRect(nullptr);
        return 1;
    case UIM_QUERYTABSTOP:
        return 1;
    // A new size also changes Limit(). The break then lets the base class handle the size too.
    case WM_SIZE:
        PlaceThumb();
        break;
    case UIM_PAINT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        OnButtonDown(POINT{LParamX(lParam), LParamY(lParam)});
        return 0;
    case WM_MOUSEMOVE:
        OnMouseMove(POINT{LParamX(lParam), LParamY(lParam)});
        return 0;
    case WM_LBUTTONUP:
        // Ends any drag and releases the capture. A press on the track already reported its move
        // when it happened.
        if (m_dragging) {
            m_dragging = false;
            InvalidateRect(nullptr);
        }
        ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        m_dragging = false;
        InvalidateRect(nullptr);
        return 0;
    case WM_KEYDOWN:
        // Keys that OnKey does not take go on to the base class.
        if (OnKey(wParam)) {
            return 0;
        }
        break;
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

// Centred vertically: a client 30 high with a bar of 6 gives 12..18. A bar taller than the client
// gets a negative top.
RECT BrimbleSlider::BarRect() const {
    const RECT client = ClientRect();
    const int top = (RectHeight(client) - m_barHeight) / 2;
    return RECT{client.left, top, client.right, top + m_barHeight};
}

// Never negative: a thumb as wide as the client or wider leaves 0, so it cannot move.
int BrimbleSlider::Limit() const {
    return std::max(0, RectWidth(ClientRect()) - m_thumbWidth);
}

RECT BrimbleSlider::ThumbRect() const {
    const RECT client = ClientRect();
    return RECT{m_fill, client.top, m_fill + m_thumbWidth, client.bottom};
}

void BrimbleSlider::PlaceThumb() {
    // Without a maximum there is no share of the track to show.
    m_fill = m_max > 0 ? static_cast<int>(static_cast<long long>(Limit()) * m_pos / m_max) : 0;
    InvalidateRect(nullptr);
}

// Both ends snap: at or past Limit() gives m_max exactly, at or before 0 gives 0, and a zero
// Limit() always takes the first branch. In between it rounds down: 99 of 200 with max 100 gives
// 49.
int BrimbleSlider::PositionAt(int left) const {
    const int limit = Limit();
    if (left >= limit) {
        return m_max;
    }
    if (left <= 0) {
        return 0;
    }
    return static_cast<int>(static_cast<long long>(left) * m_max / limit);
}

// The thumb is placed even when the position stays the same, so a drag within one position step
// still moves it. The result is NotifyParent's when the position changed.
bool BrimbleSlider::MoveTo(int position, int thumbLeft) {
    const int previous = m_pos;
    m_pos = std::clamp(position, 0, std::max(0, m_max));
    if (thumbLeft >= 0) {
        m_fill = thumbLeft;
        InvalidateRect(nullptr);
    } else {
        PlaceThumb();
    }
    if (m_pos == previous) {
        return true;
    }
    return NotifyParent(UIM_SLIDER_POSCHANGED, static_cast<WPARAM>(m_pos), NameParam());
}

// Clamps the current position into the new range. A smaller maximum that pulls the position down
// tells the parent.
void BrimbleSlider::SetMaximum(int maximum) {
    m_max = maximum;
    MoveTo(m_pos);
}

// Takes the capture and the focus, so later moves and the arrow keys come here. A press on the
// thumb only starts a drag and remembers where in the thumb it was taken.
void BrimbleSlider::OnButtonDown(POINT point) {
    SetCapture();
    SetFocus();
    if (RectContains(ThumbRect(), point)) {
        m_dragging = true;
        m_grab = point.x - m_fill;
        return;
    }
    // The thumb's left edge comes to the pressed spot.
    const int left = std::clamp(point.x, 0, Limit());
    // With Limit() 200 and max 100, a press at x 150 gives position 75 with the edge at 150.
    MoveTo(PositionAt(left), left);
}

void BrimbleSlider::OnMouseMove(POINT point) {
    if (!m_dragging) {
        return;
    }
    // Clamped so the thumb stays inside, and MoveTo runs only when the edge actually moves.
    const int left = std::clamp(point.x - m_grab, 0, Limit());
    if (left != m_fill) {
        MoveTo(PositionAt(left), left);
    }
}

bool BrimbleSlider::OnKey(WPARAM key) {
    // A page is a tenth of the range and at least 1: max 100 gives 10, max 5 gives 1. Each step
    // goes through MoveTo's clamp, so keys pressed at an end only place the thumb again.
    const int page = std::max(1, m_max / kPagesPerRange);
    switch (key) {
    case ws::VK_LEFT:
    case ws::VK_DOWN:
        MoveTo(m_pos - 1);
        return true;
    case ws::VK_RIGHT:
    case ws::VK_UP:
        MoveTo(m_pos + 1);
        return true;
    case ws::VK_PRIOR:
        MoveTo(m_pos + page);
        return true;
    case ws::VK_NEXT:
        MoveTo(m_pos - page);
        return true;
    case ws::VK_HOME:
        MoveTo(0);
        return true;
    case ws::VK_END:
        MoveTo(m_max);
        return true;
    default:
        return false;
    }
}

// The filled part runs from the bar's left edge to the thumb's centre and is skipped when it is
// empty. The thumb is drawn last, over both, and only when it has an image and a width.
void BrimbleSlider::Paint(HDC dc) {
    if (dc == nullptr) {
        return;
    }
    const RECT bar = BarRect();
    const RECT thumb = ThumbRect();
    if (m_bar) {
        m_bar->Draw(dc, &bar, 0);
    }
    const RECT filled{bar.left, bar.top, (thumb.left + thumb.right) / 2, bar.bottom};
    if (m_filled && filled.right > filled.left) {
        m_filled->Draw(dc, &filled, 0);
    }
    if (m_thumb && m_thumbWidth > 0) {
        m_thumb->Draw(dc, &thumb, 0);
    }
}

// Takes window style words, not slider ones. The background reference is handed over by Detach,
// while the other images are shared by the slider's handlers. The filled image is sent only when
// there is a bar image.
IWindow* CreateSlider(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    const ControlXml xml(res, element, u"Slider");
    if (!xml.IsValid()) {
        return nullptr;
    }
    // Its style words are a window's; alone on the screen it is a tool window.
    std::uint32_t style = xml.Style(WindowStyleBits);
    if (parent == nullptr) {
        style |= UIWS_NOAPPWND;
    }
    CWndKernel* slider = PlaceControl(parent, xml, UIWC_SLIDER, style, Reuse::OnSkinChange);
    if (slider == nullptr) {
        return nullptr;
    }
    const auto load = [&xml](const char16_t* name) { return xml.FirstBackground(name); };
    if (SkinRef<IBackground> background = load(u"Background")) {
        slider->SendMessageW(UIM_SETBACKGROUND, 0, reinterpret_cast<LPARAM>(background.Detach()));
    }
    const SkinRef<IBackground> bar = load(u"ProgressBack");
    if (bar) {
        const SkinRef<IBackground> filled = load(u"ProgressBefore");
        slider->SendMessageW(UIM_PROGRESS_SETBAR, reinterpret_cast<WPARAM>(filled.Get()),
                             reinterpret_cast<LPARAM>(bar.Get()));
    }
    const SkinRef<IBackground> thumb = load(u"SliderImage");
    slider->SendMessageW(UIM_SLIDER_SETTHUMB, 0, reinterpret_cast<LPARAM>(thumb.Get()));
    IXmlNode* width = xml.First(u"SliderWidth");
    slider->SendMessageW(UIM_SLIDER_SETTHUMBWIDTH, 0,
                         width != nullptr ? width->GetAttributeInt(u"Width", 0) : 0);
    IXmlNode* height = xml.First(u"ProgressHight");
    slider->SendMessageW(UIM_SLIDER_SETBARHEIGHT, 0,
                         height != nullptr ? height->GetAttributeInt(u"Hight", 0) : 0);
    slider->SendMessageW(UIM_INITIALIZED, 0, 0);
    slider->ShowWindow(1, 0);
    return slider;
}

} // namespace BrimbleUI
