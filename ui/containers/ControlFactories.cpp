/*
 * Maps a control element's name to the function that builds that control, by scanning a fixed
 * table and comparing names exactly as UTF-16 strings. A null or unknown name gives null.
 */
#include "ui/containers/ControlFactories.h"

#include "BrimbleUI/BrimbleControls.h"

#include <string_view>

namespace BrimbleUI {

ControlFactory FindControlFactory(const char16_t* element) {
    // The other control kinds join this table with their controls.
    static const struct {
        const char16_t* element;
        ControlFactory factory;
    } kFactories[] = {
        {u"Picture", CreateImageCtrl},
        {u"Static", CreateStatic},
        {u"Button", CreateButton},
        {u"Progress", CreateProgress},
    };
    // A null name is rejected before a string_view is built from it, because that construction
    // reads the pointer.
    if (element == nullptr) {
        return nullptr;
    }
    for (const auto& entry : kFactories) {
        if (std::u16string_view(element) == entry.element) {
            return entry.factory;
        }
    }
    return nullptr;
}

} // namespace BrimbleUI
