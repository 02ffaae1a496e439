#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/framework/WndKernel.h"
#include "ui/resources/SkinRef.h"

namespace BrimbleUI {

// A page turner: "current / count" between two arrow buttons ("Left" and "Right", child buttons
// of the turner). An arrow, or Left and Right (Page Up and Page Down) once it has the focus, asks
// the parent for the page before or after (UIM_PAGERPREV, UIM_PAGERNEXT); the parent answers
// with UIM_SETCURPAGE. Made from XML it asks the parent for the page count (UIM_PAGERINIT).
class CTurnPagerCtrl final : public CWndKernel {
public:
    CTurnPagerCtrl() : CWndKernel(UIWC_PAGER) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

private:
    ~CTurnPagerCtrl() override = default;
    // Asks the parent to turn; false when the turner went meanwhile.
    bool Turn(std::uint32_t request);
    // The arrows are disabled at the first and last page.
    void UpdateArrows();
    void Paint(HDC dc);

    SkinRef<IFont> m_font;
    Color m_color{0, 0, 0, 0};
    long m_current = 0;
    long m_count = 0;
};

} // namespace BrimbleUI
