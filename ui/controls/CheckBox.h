#pragma once

#include "ui/controls/CheckControl.h"

namespace BrimbleUI {

// A check box: a click toggles it and tells the parent (UIM_CHECK_CLICKED with its name and new
// state).
class CBrimbleCheckBox final : public CCheckControl {
public:
    CBrimbleCheckBox() : CCheckControl(UIWC_CHECKBOX) {}

private:
    ~CBrimbleCheckBox() override = default;
    bool Act() override;
};

} // namespace BrimbleUI
