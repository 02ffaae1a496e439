/*
 * Asks the calling thread's UiThread for its screen; threads without one get zeros.
 */
#include "ui/layout/DesktopRect.h"

#include "ui/platform/WindowSystem.h"

namespace BrimbleUI {

RECT DesktopRect() {
    const ws::UiThread* ui = ws::UiThread::Current();
    return ui != nullptr ? ui->ScreenRect() : RECT{0, 0, 0, 0};
}

} // namespace BrimbleUI
