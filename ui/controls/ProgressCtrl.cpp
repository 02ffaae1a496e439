/*
 * A progress bar control. ProcessMessage takes the bar skin, range and position, and each change
 * repaints. Paint fills the left part of the client area in proportion m_pos / m_max.
 * CreateProgress builds the control from XML, gives it its window background and bar, then sends
 * UIM_INITIALIZED, which resets the range to 100 and the position to 0, and shows it.
 */
#include "ui/controls/ProgressCtrl.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"

namespace BrimbleUI {

LRESULT CProgressCtrl::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                      int& handled) {
    // Marked handled up front; messages passed on to CWndKernel may still change it.
    handled = 1;
    switch (message) {
    case UIM_PROGRESS_SETBAR:
        SetBar(reinterpret_cast<IBackground*>(lParam));
        // SetBar shares the pointer, so the sender keeps its own reference.
        return 1;
    case UIM_PROGRESS_SETRANGE:
        // Taken as given; a maximum of 0 stops painting.
        m_max = static_cast<int>(lParam);
        InvalidateRect(nullptr);
        return 0;
    case UIM_PROGRESS_SETPOS:
        m_pos = static_cast<int>(lParam);
        InvalidateRect(nullptr);
        return 0;
    case UIM_PROGRESS_GETPOS:
        if (auto* position = reinterpret_cast<int*>(lParam)) {
            *position = m_pos;
        }
        return 0;
    case UIM_INITIALIZED:
        m_max = 100;
        m_pos = 0;
        InvalidateRect(nullptr);
        return 1;
    case UIM_PAINT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

void CProgressCtrl::SetBar(IBackground* bar) {
    m_bar = SkinRef<IBackground>::Share(bar);
    InvalidateRect(nullptr);
}

void CProgressCtrl::Paint(HDC dc) {
    // Without a maximum there is nothing to measure the position against.
    if (dc == nullptr || !m_bar || m_max == 0) {
        return;
    }
    RECT filled{};
    GetClientRect(&filled);
    const long long width = RectWidth(filled);
    // Widened to long long so that width times position does not overflow int. Example: width 200,
    // position 30 and maximum 120 give 50 pixels.
    filled.right = static_cast<int>(filled.left + width * m_pos / m_max);
    // A position of 0 or less draws no bar.
    if (filled.right > filled.left) {
        m_bar->Draw(dc, &filled, 0);
    }
}

IWindow* CreateProgress(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    const ControlXml xml(res, element, u"Progress");
    if (!xml.IsValid()) {
        return nullptr;
    }
    // Its style words are a window's; alone on the screen it is a tool window.
    std::uint32_t style = xml.Style(WindowStyleBits);
    if (parent == nullptr) {
        style |= UIWS_NOAPPWND;
    }
    CWndKernel* control = PlaceControl(parent, xml, UIWC_PROGRESS, style, Reuse::OnSkinChange);
    if (control == nullptr) {
        return nullptr;
    }
    if (SkinRef<IBackground> background = xml.FirstBackground(u"Background")) {
        // Detach hands the background's ownership to the window, whereas the bar below is only
        // lent with Get and shared by SetBar.
        control->SendMessageW(UIM_SETBACKGROUND, 0, reinterpret_cast<LPARAM>(background.Detach()));
    }
    if (const SkinRef<IBackground> bar = xml.FirstBackground(u"ProgressBack")) {
        control->SendMessageW(UIM_PROGRESS_SETBAR, 0, reinterpret_cast<LPARAM>(bar.Get()));
    }
    // Sent after the skins, so the control starts with range 100 and position 0.
    control->SendMessageW(UIM_INITIALIZED, 0, 0);
    control->ShowWindow(1, 0);
    return control;
}

} // namespace BrimbleUI
