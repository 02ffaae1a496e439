#pragma once

// The basic controls of BrimbleUI: image buttons, static texts, progress bars and pictures. Each
// is made from its XML element by a factory and driven afterwards by messages
// (BrimbleMessages.h); clicks reach the parent as WM_COMMAND with the control's name.

#include "BrimbleUI/BrimbleResources.h"
#include "BrimbleUI/BrimbleWindow.h"

#include <cstdint>

namespace BrimbleUI {

// One look of a button, handed over with UIM_BUTTON_SETSTATE; the button adds its own
// references to the background and the font.
struct StateStyle {
    IBackground* background;
    IFont* font;
    Color textColor;
    int hasColor;
};

// Look indices of a button (wParam of UIM_BUTTON_SETSTATE).
constexpr unsigned UIBL_NORMAL = 0;
constexpr unsigned UIBL_HOVER = 1;
constexpr unsigned UIBL_PUSHED = 2;
constexpr unsigned UIBL_DISABLED = 3;

// Button style: sized to its text and icon.
constexpr std::uint32_t UIBS_FIX = 0x10000;

// Static styles.
constexpr std::uint32_t UISS_MULTILINE = 0x10000;
constexpr std::uint32_t UISS_CENTER = 0x20000;
constexpr std::uint32_t UISS_VCENTER = 0x40000;
constexpr std::uint32_t UISS_BOTTOM = 0x80000;
constexpr std::uint32_t UISS_RIGHT = 0x100000;
constexpr std::uint32_t UISS_FIX = 0x200000;
constexpr std::uint32_t UISS_MAXWIDTH = 0x400000;
constexpr std::uint32_t UISS_PATHELLIPSIS = 0x800000;

// Picture styles; without one the image is stretched.
constexpr std::uint32_t UIIS_CENTER = 0x10000;
constexpr std::uint32_t UIIS_TILE = 0x20000;
constexpr std::uint32_t UIIS_STRETCH = 0x40000;

// Control factories, one per XML element ("Button", "Static", "Progress", "Picture"). Each makes
// its control as a child of `parent` (a top-level window without parent) from the element and
// the definitions its "template" attribute chains to; during a skin change the child of the
// same name is re-skinned instead. Null for an element of another kind or when no window could
// be made. Called on the parent's thread.
BRIMBLE_API IWindow* CreateButton(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateStatic(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateProgress(IWindow* parent, IXmlWndRes* res, IXmlNode* element);
BRIMBLE_API IWindow* CreateImageCtrl(IWindow* parent, IXmlWndRes* res, IXmlNode* element);

} // namespace BrimbleUI
