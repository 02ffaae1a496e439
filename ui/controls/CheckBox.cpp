/*
 * Gives the check box its click action and builds a shown check box from XML. The click action
 * flips the check state and then reports the new state to the parent. The XML factory goes through
 * the factory shared with other check controls.
 */
#include "ui/controls/CheckBox.h"

#include "BrimbleUI/BrimbleMessages.h"

namespace BrimbleUI {

bool CBrimbleCheckBox::Act() {
    SetChecked(!IsChecked());
    return NotifyParent(UIM_CHECK_CLICKED, static_cast<WPARAM>(NameParam()),
                        IsChecked() ? UICS_CHECKED : UICS_UNCHECKED);
}

IWindow* CreateCheckBox(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    const ControlXml xml(res, element, u"CheckBox");
    if (!xml.IsValid()) {
        return nullptr;
    }
    CWndKernel* control = CreateCheckControl(parent, xml, UIWC_CHECKBOX);
    if (control != nullptr) {
        control->ShowWindow(1, 0);
    }
    return control;
}

} // namespace BrimbleUI
