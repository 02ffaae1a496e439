/*
 * Turns a skin's "Menu" XML element into a tree of MenuInfo. Load reads the menu's own look and
 * walks its ItemList, ReadItem builds each item and calls Load again for an item's sub-menu, and
 * ReadItemStyle reads the normal and the selected row style. One `reading` vector, passed down
 * through every call, holds the chain of elements being read from the outermost menu inward; it
 * stops both cycles and nesting beyond kDeepestSubMenu. LoadMenuInfo starts each read with an
 * empty chain, and every loaded resource is taken over with SkinRef::Adopt.
 */
#include "ui/controls/MenuInfo.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/resources/SkinText.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// Sub-menus nest at most this deep; a skin that goes deeper loses the rest.
constexpr size_t kDeepestSubMenu = 16;

MenuItemStyle ReadItemStyle(IXmlWndRes* res, IXmlNode* element) {
    MenuItemStyle style;
    // A missing style element gives the default style: no background, no arrow and hasColor false.
    if (element == nullptr) {
        return style;
    }
    if (IXmlNode* background = element->FindChild(u"Background")) {
        style.background = SkinRef<IBackground>::Adopt(LoadBackground(res, background));
    }
    if (IXmlNode* color = element->FindChild(u"TextColor")) {
        // hasColor holds whether LoadColor returned nonzero; painting uses textColor only when
        // this is true.
        style.hasColor = LoadColor(res, color, style.textColor) != 0;
    }
    if (IXmlNode* arrow = element->FindChild(u"Arrow")) {
        style.arrow = SkinRef<IImage>::Adopt(LoadImageW(res, arrow));
    }
    return style;
}

// A style given as a "MenuItemStyle" element or by "use"-like reference to one.
IXmlNode* StyleElement(IXmlNode* holder) {
    if (holder == nullptr) {
        return nullptr;
    }
    // Falls back to the holder itself when it has no MenuItemStyle child, so a style may also be
    // written directly inside NormalMenuItemStyle or SelectedMenuItemStyle.
    IXmlNode* inner = holder->FindChild(u"MenuItemStyle");
    return inner != nullptr ? inner : holder;
}

// Declared ahead because ReadItem and Load call each other for sub-menus.
std::shared_ptr<MenuInfo> Load(IXmlWndRes* res, IXmlNode* element, std::vector<IXmlNode*>& reading);

MenuItemInfo ReadItem(IXmlWndRes* res, IXmlNode* element, std::vector<IXmlNode*>& reading) {
    MenuItemInfo item;
    // A case-insensitive match with the spelling "seperator"; any other type, or none, reads as an
    // ordinary item.
    item.separator = EqualsIgnoreCase(element->GetAttribute(u"type", u""), u"seperator");
    // Ids beyond the menu's range could be mistaken for a control's name: such items choose
    // nothing.
    item.id = element->GetAttributeInt(u"ItemID", 0);
    if (!IsMenuItemId(item.id)) {
        item.id = 0;
    }
    // A missing "enable" attribute leaves the item enabled, and a missing "checked" leaves it
    // unchecked.
    item.enabled = !EqualsIgnoreCase(element->GetAttribute(u"enable", u""), u"false");
    item.checked = EqualsIgnoreCase(element->GetAttribute(u"checked", u""), u"true");
    item.text = element->GetAttribute(u"text", u"");
    // The Text child is read only when the "text" attribute is empty; the child's own "text"
    // attribute wins over its element text.
    if (IXmlNode* text = element->FindChild(u"Text"); text != nullptr && item.text.empty()) {
        item.text = text->GetAttribute(u"text", text->GetText());
    }
    if (IXmlNode* icon = element->FindChild(u"Icon")) {
        item.icon = SkinRef<IImage>::Adopt(LoadImageW(res, icon));
    }
    if (IXmlNode* sub = element->FindChild(u"Menu")) {
        IXmlNode* definition = sub;
        // A Menu child without an ItemList is taken as a reference to the named definition. If
        // that name is not found, Load gets null and the item has no sub-menu; without a resource,
        // the child element itself is read.
        if (sub->FindChild(u"ItemList") == nullptr && res != nullptr) {
            definition = res->FindNode(u"Menu", sub->GetAttribute(u"name", u""));
        }
        item.subMenu = Load(res, definition, reading);
    }
    return item;
}

std::shared_ptr<MenuInfo> Load(IXmlWndRes* res, IXmlNode* element,
                               std::vector<IXmlNode*>& reading) {
    // Example: menu A has an item whose sub-menu refers back to A. The inner Load(A) finds A
    // already on the chain and returns null, so that item gets no sub-menu and reading does not
    // loop. A chain of 16 menus ends the same way.
    if (element == nullptr || reading.size() >= kDeepestSubMenu ||
        std::find(reading.begin(), reading.end(), element) != reading.end()) {
        return nullptr;
    }
    // Pushed before the items are read, so that nested calls see this element, and popped after
    // them, so that two sibling items may still share one sub-menu definition.
    reading.push_back(element);
    auto menu = std::make_shared<MenuInfo>();
    if (IXmlNode* margins = element->FindChild(u"MarginInfo")) {
        LoadMarginInfo(res, margins, menu->margins);
    }
    if (IXmlNode* background = element->FindChild(u"Background")) {
        menu->background = SkinRef<IBackground>::Adopt(LoadBackground(res, background));
    }
    if (IXmlNode* checked = element->FindChild(u"CheckedIcon")) {
        menu->checkedIcon = SkinRef<IImage>::Adopt(LoadImageW(res, checked));
    }
    if (IXmlNode* separator = element->FindChild(u"MenuSeperator")) {
        menu->separator = SkinRef<IBackground>::Adopt(LoadBackground(res, separator));
    }
    if (IXmlNode* font = element->FindChild(u"Font")) {
        menu->font = SkinRef<IFont>::Adopt(LoadFont(res, font));
    }
    menu->normal = ReadItemStyle(res, StyleElement(element->FindChild(u"NormalMenuItemStyle")));
    menu->selected = ReadItemStyle(res, StyleElement(element->FindChild(u"SelectedMenuItemStyle")));
    if (IXmlNode* list = element->FindChild(u"ItemList")) {
        for (IXmlNode* item = list->FindChild(u"MenuItem"); item != nullptr;
             item = list->FindNextChild(item, u"MenuItem")) {
            menu->items.push_back(ReadItem(res, item, reading));
        }
    }
    reading.pop_back();
    return menu;
}

} // namespace

// Each call has its own chain, so reads do not affect one another.
std::shared_ptr<MenuInfo> LoadMenuInfo(IXmlWndRes* res, IXmlNode* menuElement) {
    std::vector<IXmlNode*> reading;
    return Load(res, menuElement, reading);
}

} // namespace BrimbleUI
