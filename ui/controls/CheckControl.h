#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/controls/ControlXml.h"
#include "ui/framework/WndKernel.h"
#include "ui/resources/SkinRef.h"

namespace BrimbleUI {

// What check boxes and radio buttons share: a box image and a caption, two look sets (checked and
// unchecked) of four looks each, a check state, and a click (or Space) that acts; what the action
// does is the control's own.
class CCheckControl : public CWndKernel {
public:
    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

protected:
    explicit CCheckControl(WndClass cls) : CWndKernel(cls) {}
    ~CCheckControl() override = default;

    bool IsChecked() const { return m_checked; }
    // Changes the state; only a change repaints.
    void SetChecked(bool checked);
    // What a click does. False when the control was destroyed by whoever heard of it.
    virtual bool Act() = 0;

private:
    enum State { Normal = 0, Hover = 1, Pushed = 2 };

    struct Look {
        SkinRef<IImage> image;
        SkinRef<IFont> font;
        Color color{0, 0, 0, 0};
        bool hasColor = false;
        bool defined = false;
    };

    LRESULT SetLook(WPARAM which, const CheckLook* look);
    void SetState(State state);
    const Look& CurrentLook();
    void Paint(HDC dc);

    Look m_looks[2][4];
    bool m_checked = false;
    State m_state = Normal;
    bool m_mouseOver = false;
    bool m_pressed = false;
};

// The common part of the check box and radio button factories: the element of that kind made or
// re-skinned with style 0, its look sets and text handed over. Null when there is no control.
CWndKernel* CreateCheckControl(IWindow* parent, const ControlXml& xml, WndClass cls);

// The style words of both controls.
std::uint32_t CheckStyleBits(const ControlXml& xml);

} // namespace BrimbleUI
