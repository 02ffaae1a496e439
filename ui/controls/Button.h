#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/framework/WndKernel.h"
#include "ui/resources/SkinRef.h"

namespace BrimbleUI {

// An image button: four looks (normal, hover, pushed, disabled), an optional icon and a caption.
// A press and release on the button sends WM_COMMAND (0, its name) to its parent.
class CButton final : public CWndKernel {
public:
    CButton() : CWndKernel(UIWC_BUTTON) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

private:
    ~CButton() override = default;
    enum State { Normal = 0, Hover = 1, Pushed = 2 };

    struct Look {
        SkinRef<IBackground> background;
        SkinRef<IFont> font;
        Color color{0, 0, 0, 0};
        bool hasColor = false;
        bool defined = false;
    };

    LRESULT SetLook(WPARAM index, const StateStyle* style);
    LRESULT SetIcon(IImage* icon);
    void SetState(State state);
    // False when the button was destroyed by whoever handled its click.
    bool Click();
    void SetText(const char16_t* text);
    void Paint(HDC dc);
    const Look& CurrentLook();

    Look m_looks[4];
    SkinRef<IImage> m_icon;
    State m_state = Normal;
    bool m_pressed = false;
};

} // namespace BrimbleUI
