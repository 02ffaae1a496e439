#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/framework/WndKernel.h"
#include "ui/resources/SkinRef.h"

namespace BrimbleUI {

// A progress bar: the window background is the empty bar; the bar background fills the part of
// the client area that the position takes of the maximum.
class CProgressCtrl final : public CWndKernel {
public:
    CProgressCtrl() : CWndKernel(UIWC_PROGRESS) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

private:
    ~CProgressCtrl() override = default;
    void SetBar(IBackground* bar);
    void Paint(HDC dc);

    SkinRef<IBackground> m_bar;
    int m_max = 100;
    int m_pos = 0;
};

} // namespace BrimbleUI
