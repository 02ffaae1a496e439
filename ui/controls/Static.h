#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/framework/WndKernel.h"
#include "ui/resources/SkinRef.h"

namespace BrimbleUI {

// A static text: one line aligned in its client area, or several word-wrapped lines, shortened
// with an ellipsis (at the end, or in the middle for paths) when it does not fit. With "Fix" it
// sizes itself to its text. Mouse messages go on to its parent.
class CStatic final : public CWndKernel {
public:
    CStatic() : CWndKernel(UIWC_STATIC) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

private:
    ~CStatic() override = default;
    void SetFont(IFont* font);
    void SetText(const char16_t* text);
    unsigned TextFormat() const;
    void Paint(HDC dc);

    SkinRef<IFont> m_font;
    Color m_color{0, 0, 0, 0};
    bool m_hasColor = false;
    int m_maxWidth = 0;
};

} // namespace BrimbleUI
