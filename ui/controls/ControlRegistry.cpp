// Every control of the library, in one table: a new control is one row here.

#include "ui/controls/ControlRegistry.h"

#include "ui/browser/Browser.h"
#include "ui/controls/Button.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Edit.h"
#include "ui/controls/ImageCtrl.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/ProgressCtrl.h"
#include "ui/controls/RadioButton.h"
#include "ui/controls/Scroll.h"
#include "ui/controls/Slider.h"
#include "ui/controls/Static.h"
#include "ui/controls/TreeCtrl.h"
#include "ui/controls/TurnPagerCtrl.h"
#include "ui/framework/WndClassRegistry.h"

#include <iterator>
#include <string_view>

namespace BrimbleUI {

namespace {

// Each row instantiates this with its own control type, so it fits the argument-free makeNode
// pointer; every call allocates a fresh control with new.
template <typename Control> CWndKernel* MakeNode() {
    return new Control;
}

// FindControlClass stops at the first exact match, so if two rows shared an element name the later
// one could never be found. Rows are registered in this order.
const ControlClass kControls[] = {
    {u"Picture", UIWC_IMAGE, MakeNode<CImageCtrl>, CreateImageCtrl},
    {u"Static", UIWC_STATIC, MakeNode<CStatic>, CreateStatic},
    {u"Button", UIWC_BUTTON, MakeNode<CButton>, CreateButton},
    {u"Progress", UIWC_PROGRESS, MakeNode<CProgressCtrl>, CreateProgress},
    {u"Scroll", UIWC_SCROLL, MakeNode<CScroll>, CreateScroll},
    {u"CheckBox", UIWC_CHECKBOX, MakeNode<CBrimbleCheckBox>, CreateCheckBox},
    {u"RadioButton", UIWC_RADIOBUTTON, MakeNode<CBrimbleRadioButton>, CreateRadioButton},
    {u"Slider", UIWC_SLIDER, MakeNode<BrimbleSlider>, CreateSlider},
    {u"ListBox", UIWC_LISTBOX, MakeNode<CListBox>, CreateListBox},
    {u"Edit", UIWC_EDIT, MakeNode<CEdit>, CreateEdit},
    {u"ComboBox", UIWC_COMBOBOX, MakeNode<CComboBox>, CreateComboBox},
    {u"PagerCtrl", UIWC_PAGER, MakeNode<CTurnPagerCtrl>, CreatePagerCtrl},
    {u"Tree", UIWC_TREE, MakeNode<TreeCtrl>, CreateTree},
    {u"Browser", UIWC_BROWSER, MakeNode<CBrowser>, CreateBrowser},
};

// The window classes are known before any window can be made: the library's objects are
// initialised when it is loaded.
bool RegisterControlClasses() {
    // Every row's window class is registered with its node maker, so a class can be created
    // without any XML.
    for (const ControlClass& control : kControls) {
        RegisterWndClass(control.cls, control.makeNode);
    }
    // This always returns true; it returns a value only so that it can initialise kRegistered.
    return true;
}

// Initialising this namespace-scope constant runs the registration during static initialisation.
// The value itself is never read.
[[maybe_unused]] const bool kRegistered = RegisterControlClasses();

} // namespace

const ControlClass* FindControlClass(const char16_t* element) {
    // A null name returns null before any string_view is built from it.
    if (element == nullptr) {
        return nullptr;
    }
    for (const ControlClass& control : kControls) {
        // The whole UTF-16 text is compared with no case folding, so "picture" does not match
        // "Picture".
        if (std::u16string_view(element) == control.element) {
            return &control;
        }
    }
    return nullptr;
}

} // namespace BrimbleUI
