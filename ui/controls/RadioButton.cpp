/*
 * A radio button built on CCheckControl. Each button gets a group number at creation from a
 * counter shared by the whole process. Act checks the button and tells the parent, which passes
 * UIM_RADIOCHECKED to its children. Each child in the same group then checks itself only when it
 * is the sender.
 */
#include "ui/controls/RadioButton.h"

#include "BrimbleUI/BrimbleMessages.h"

#include <atomic>

namespace BrimbleUI {

LRESULT CBrimbleRadioButton::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                            int& handled) {
    switch (message) {
    case UIM_RADIO_SETGROUP:
        handled = 1;
        m_group = lParam;
        return 1;
    case UIM_RADIOCHECKED:
        handled = 1;
        if (static_cast<LPARAM>(wParam) == m_group) {
            auto* sender = reinterpret_cast<IWindow*>(lParam);
            // The sender is recognised by its name, not by pointer.
            const bool isSender = sender != nullptr && sender->GetName() == Name();
            SetChecked(isSender);
        }
        return 0;
    default:
        break;
    }
    return CCheckControl::ProcessMessage(message, wParam, lParam, handled);
}

bool CBrimbleRadioButton::Act() {
    // Clicking a button that is already checked sends nothing.
    if (IsChecked()) {
        return true;
    }
    SetChecked(true);
    if (Parent() == nullptr) {
        return true;
    }
    // WM_COMMAND is sent only when the first notification returned true.
    return NotifyParent(UIM_RADIOCHECKED, static_cast<WPARAM>(m_group),
                        reinterpret_cast<LPARAM>(static_cast<IWindow*>(this))) &&
           NotifyParent(WM_COMMAND, 0, NameParam());
}

LPARAM CBrimbleRadioButton::NextGroup(bool startsGroup) {
    static std::atomic<LPARAM> counter{0};
    // Example: starting from 0, a Group button gets 1, the buttons after it also get 1, and the
    // next Group button gets 2. Buttons made before any Group button get 0.
    return startsGroup ? counter.fetch_add(1) + 1 : counter.load();
}

IWindow* CreateRadioButton(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    const ControlXml xml(res, element, u"RadioButton");
    if (!xml.IsValid()) {
        return nullptr;
    }
    CWndKernel* control = CreateCheckControl(parent, xml, UIWC_RADIOBUTTON);
    if (control == nullptr) {
        return nullptr;
    }
    const LPARAM group = CBrimbleRadioButton::NextGroup((CheckStyleBits(xml) & UIRS_GROUP) != 0);
    control->SendMessageW(UIM_RADIO_SETGROUP, 0, group);
    control->ShowWindow(1, 0);
    return control;
}

} // namespace BrimbleUI
