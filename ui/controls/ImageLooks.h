#pragma once

#include "BrimbleUI/BrimbleControls.h"

#include "ui/resources/SkinRef.h"

#include <array>

namespace BrimbleUI {

// The four looks of a part drawn with images (scroll bar parts, page turner arrows), in the order
// Normal, Hover, Pushed, Disable (the UIBL_ indices). A missing look is null.
using ImageLooks = std::array<SkinRef<IImage>, 4>;

// Reads a part's looks from its element: the children "Normal", "Hover", "Pushed" and "Disable",
// each an image element ("file", optional "Stretch").
ImageLooks ReadImageLooks(IXmlWndRes* res, IXmlNode* part);

// The look to draw: the wanted one, or Normal when that one is missing.
IImage* LookOrNormal(const ImageLooks& looks, unsigned index);

} // namespace BrimbleUI
