#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/framework/WndKernel.h"
#include "ui/resources/SkinRef.h"

namespace BrimbleUI {

// A picture: an image centred, tiled or stretched over the client area. An image of several
// frames (an animated GIF) plays its frames with their own delays while animation is on. A
// release of the left button on it sends WM_COMMAND (0, its name) to its parent.
class CImageCtrl final : public CWndKernel {
public:
    CImageCtrl() : CWndKernel(UIWC_IMAGE) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

private:
    ~CImageCtrl() override = default;
    LRESULT SetImage(IImage* image);
    LRESULT Animate(bool start);
    void StopAnimation();
    void StartFrameTimer();
    void NextFrame();
    void Paint(HDC dc);

    SkinRef<IImage> m_image;
    unsigned m_timer = 0;
    unsigned m_frame = 0;
};

} // namespace BrimbleUI
