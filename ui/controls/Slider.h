#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/framework/WndKernel.h"
#include "ui/resources/SkinRef.h"

namespace BrimbleUI {

// A horizontal slider: a bar across the middle of the control, filled up to a thumb that the
// user drags or sends to a pressed spot, or moves with the arrow keys once it has the focus. The
// parent hears every change of position (UIM_SLIDER_POSCHANGED).
class BrimbleSlider final : public CWndKernel {
public:
    BrimbleSlider() : CWndKernel(UIWC_SLIDER) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

private:
    ~BrimbleSlider() override = default;
    RECT BarRect() const;
    // Where the thumb's left edge may go: 0 .. Limit().
    int Limit() const;
    RECT ThumbRect() const;
    // Puts the thumb where the position says.
    void PlaceThumb();
    // The position for the thumb's left edge at `left`.
    int PositionAt(int left) const;
    // Stores the position (limited to 0 .. maximum) and tells the parent when it changed; false
    // when the slider was destroyed by whoever heard of it. The thumb goes to `thumbLeft`, or
    // where the position says without one.
    bool MoveTo(int position, int thumbLeft = -1);
    void SetMaximum(int maximum);
    void OnButtonDown(POINT point);
    void OnMouseMove(POINT point);
    bool OnKey(WPARAM key);
    void Paint(HDC dc);

    SkinRef<IBackground> m_bar;
    SkinRef<IBackground> m_filled;
    SkinRef<IBackground> m_thumb;
    int m_max = 100;
    int m_pos = 0;
    int m_thumbWidth = 0;
    int m_barHeight = 0;
    bool m_dragging = false;
    int m_grab = 0;
    // The thumb's left edge: where the pointer put it, or where the position says.
    int m_fill = 0;
};

} // namespace BrimbleUI
