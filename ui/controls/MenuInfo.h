#pragma once

#include "BrimbleUI/BrimbleResources.h"

#include "ui/resources/SkinRef.h"

#include <memory>
#include <string>
#include <vector>

namespace BrimbleUI {

struct MenuInfo;

// The look of an item row: its background, text colour and the arrow of an item with a sub-menu.
struct MenuItemStyle {
    SkinRef<IBackground> background;
    Color textColor{0, 0, 0, 0};
    bool hasColor = false;
    SkinRef<IImage> arrow;
};

struct MenuItemInfo {
    bool separator = false;
    std::u16string text;
    int id = 0;
    bool enabled = true;
    bool checked = false;
    SkinRef<IImage> icon;
    std::shared_ptr<MenuInfo> subMenu;
};

// A menu as a "Menu" definition describes it.
struct MenuInfo {
    MarginInfo margins{0, 0, 0, 0};
    SkinRef<IBackground> background;
    SkinRef<IImage> checkedIcon;
    SkinRef<IBackground> separator;
    SkinRef<IFont> font;
    MenuItemStyle normal;
    MenuItemStyle selected;
    std::vector<MenuItemInfo> items;
};

// Reads a "Menu" element: "MarginInfo", "Background", "CheckedIcon", "MenuSeperator", "Font",
// "NormalMenuItemStyle" and "SelectedMenuItemStyle" (each with "Background", "TextColor" and
// "Arrow"), and "ItemList" with its "MenuItem"s (attributes "type" ("seperator"), "text",
// "ItemID" (1 to UI_LARGEST_MENU_ID; an item with another id chooses nothing), "enable"
// ("false" disables), "checked" ("true"); children "Text", "Icon" and "Menu":
// a sub-menu, the definition of that name or, with items of its own, the element itself). Null
// for a missing element; sub-menus that lead back to a menu being read, or nest deeper than 16,
// are left out.
std::shared_ptr<MenuInfo> LoadMenuInfo(IXmlWndRes* res, IXmlNode* menuElement);

} // namespace BrimbleUI
