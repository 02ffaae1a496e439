#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/controls/ImageLooks.h"
#include "ui/framework/WndKernel.h"

#include <array>

namespace BrimbleUI {

// A scroll bar drawn from images: the back over the whole bar, an arrow at each end, and between
// them a thumb whose length shows the page and whose place shows the position. It reports to its
// parent (WM_VSCROLL for a vertical bar, else WM_HSCROLL) and moves its thumb itself only for
// presses on the track and drags; for arrow clicks the parent decides and sets the position.
class CScroll final : public CWndKernel {
public:
    CScroll() : CWndKernel(UIWC_SCROLL) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

private:
    enum class Part { None, TopArrow, BottomArrow, Thumb, Track };

    // Where the parts lie in the client area; `valid` false when the arrows have no looks.
    struct Layout {
        bool valid = false;
        RECT top{};
        RECT bottom{};
        RECT thumb{};
        int trackStart = 0; // along the bar's axis
        int trackLength = 0;
        int thumbLength = 0;
        int thumbOffset = 0; // from the track's start
    };

    ~CScroll() override = default;
    bool IsVertical() const { return (Style() & UISB_VERT) != 0; }
    // The coordinate along the bar's axis.
    int Along(POINT point) const { return IsVertical() ? point.y : point.x; }
    Layout ComputeLayout() const;
    // The thumb's offset for a position, and the position for an offset, on this layout.
    int OffsetOf(const Layout& layout, int position) const;
    int PositionAt(const Layout& layout, int offset) const;
    Part PartAt(const Layout& layout, POINT point) const;
    LRESULT SetLooks(WPARAM part, IImage* const* images);
    LRESULT SetValue(std::uint32_t message, WPARAM value);
    void OnButtonDown(POINT point);
    void OnMouseMove(POINT point);
    void OnButtonUp(POINT point);
    // Sets the position from the thumb at `offset` and reports `code`; false when the bar was
    // destroyed by whoever heard it.
    bool MoveThumbTo(const Layout& layout, int offset, unsigned code);
    bool Notify(unsigned code);
    void Paint(HDC dc);
    unsigned LookIndexOf(Part part) const;

    std::array<ImageLooks, UISP_BOTTOM + 1> m_looks;
    int m_max = 100;
    int m_pos = 10;
    int m_page = 20;
    Part m_pressed = Part::None;
    Part m_hover = Part::None;
    bool m_dragging = false;
    int m_grab = 0;       // pointer's distance from the thumb's start when the drag began
    int m_dragOffset = 0; // the thumb's offset while dragging
};

// Takes a scroll bar child of `owner` into `slot` (its vertical or horizontal bar, by
// `direction`), hidden until needed; a vertical one gets the vertical style. False when the slot
// is taken or the bar is no child of the owner.
bool AttachScrollBar(CWndKernel& owner, CWndKernel*& slot, WPARAM direction, IWindow* bar);

} // namespace BrimbleUI
