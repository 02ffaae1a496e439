#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/framework/WndKernel.h"

namespace BrimbleUI {

// A combo box: an edit part and a button part inside it, and a list part in a pop-up window of its
// own that drops down below it. Choosing an item puts its text into the edit part and tells the
// parent (WM_COMMAND, UICBN_SELCHANGE); the edit part's focus and changes reach the parent as
// UICBN_SETFOCUS, UICBN_KILLFOCUS and UICBN_EDITCHANGE. While its edit part has the focus, Up and
// Down choose the item before or after, F4 or Alt+Down opens or closes the list, Escape closes it.
class CComboBox final : public CWndKernel, public ITranslateFilter {
public:
    CComboBox() : CWndKernel(UIWC_COMBOBOX) {}

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;
    int PreTranslate(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;
    void OnCreated() override;
    void OnDestroying() override;

private:
    ~CComboBox() override = default;
    LRESULT GetPart(CWndKernel* part, LPARAM out) const;
    LRESULT SetPart(CWndKernel*& part, LPARAM window, bool composite);
    void OnCommand(WPARAM code, const char16_t* name);
    void ToggleList();
    // Puts the list's selected item into the edit part and tells the parent; false when the
    // combo box went meanwhile.
    bool TakeSelection();
    bool Choose(int index);
    void CloseList();

    CWndKernel* m_edit = nullptr;
    CWndKernel* m_button = nullptr;
    // The list part is a window of its own: the combo box holds it and destroys it with itself.
    CWndKernel* m_list = nullptr;
    bool m_filterAdded = false;
};

} // namespace BrimbleUI
