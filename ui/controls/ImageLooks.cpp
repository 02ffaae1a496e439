/*
 * Loads the four images of a drawn part from its XML children and picks the one to draw, using
 * Normal when the wanted look is absent.
 */
#include "ui/controls/ImageLooks.h"

namespace BrimbleUI {

ImageLooks ReadImageLooks(IXmlWndRes* res, IXmlNode* part) {
    // Listed in UIBL_ order so that each name lands at its look's index.
    static const char16_t* const kElements[] = {u"Normal", u"Hover", u"Pushed", u"Disable"};
    ImageLooks looks;
    if (part == nullptr) {
        return looks;
    }
    for (unsigned index = 0; index < looks.size(); ++index) {
        if (IXmlNode* element = part->FindChild(kElements[index])) {
            looks[index] = SkinRef<IImage>::Adopt(LoadImageW(res, element));
        }
    }
    return looks;
}

IImage* LookOrNormal(const ImageLooks& looks, unsigned index) {
    if (index < looks.size() && looks[index]) {
        return looks[index].Get();
    }
    // An index of 4 or more and a missing look both fall back to Normal, which may itself be null.
    return looks[UIBL_NORMAL].Get();
}

} // namespace BrimbleUI
