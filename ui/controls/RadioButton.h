#pragma once

#include "ui/controls/CheckControl.h"

namespace BrimbleUI {

// A radio button of a numbered group: a click checks it, and the other buttons of its group under
// the same parent uncheck (the parent passes UIM_RADIOCHECKED on to all its children); the parent
// then hears WM_COMMAND (0, its name).
class CBrimbleRadioButton final : public CCheckControl {
public:
    CBrimbleRadioButton() : CCheckControl(UIWC_RADIOBUTTON) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

    // The group the next radio button made from XML joins: a "Group" button starts a new one
    // first. One count for the whole process, in creation order.
    static LPARAM NextGroup(bool startsGroup);

private:
    ~CBrimbleRadioButton() override = default;
    bool Act() override;

    LPARAM m_group = 0;
};

} // namespace BrimbleUI
