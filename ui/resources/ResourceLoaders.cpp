// The exported loaders that build skin resources from XML elements.

#include "ui/platform/Utf16.h"
#include "ui/resources/Backgrounds.h"
#include "ui/resources/ResMgr.h"
#include "ui/resources/SkinText.h"
#include "ui/resources/UiLog.h"
#include "ui/resources/XmlWndRes.h"

#include <set>

namespace BrimbleUI {

namespace {

// Follows the element's "use" attribute, and that of the definition it names, to the final
// definition of `kind`. Null when a name is not defined or the chain comes back on itself.
IXmlNode* ResolveUse(IXmlWndRes* res, IXmlNode* node, const char16_t* kind) {
    // The set holds each node whose "use" has been followed; meeting one again means the chain
    // leads back on itself, as when A uses B and B uses A.
    std::set<IXmlNode*> visited;
    while (node != nullptr) {
        const char16_t* use = node->GetAttribute(u"use", nullptr);
        if (use == nullptr) {
            return node;
        }
        if (!visited.insert(node).second) {
            UiLog("\"use\" references of %s \"%s\" form a loop", Utf16ToUtf8(kind).c_str(),
                  Utf16ToUtf8(use).c_str());
            return nullptr;
        }
        // Definitions are looked up by kind and name in the window resource; without a resource
        // the lookup fails as if the name were undefined, which ends the loop with null.
        node = res != nullptr ? res->FindNode(kind, use) : nullptr;
        if (node == nullptr) {
            UiLog("no %s named \"%s\"", Utf16ToUtf8(kind).c_str(), Utf16ToUtf8(use).c_str());
        }
    }
    return nullptr;
}

IResMgr* ResMgrOf(IXmlWndRes* res) {
    // The static_cast requires every non-null `res` passed to these loaders to be a CXmlWndRes.
    return res != nullptr ? static_cast<CXmlWndRes*>(res)->ResMgr() : nullptr;
}

bool IsTrue(IXmlNode* node, const char16_t* attribute) {
    // A missing attribute reads as "" and so as false, while "TRUE" and "True" count as true.
    return EqualsIgnoreCase(node->GetAttribute(attribute, u""), u"true");
}

std::uint8_t ChannelOf(IXmlNode* node, const char16_t* attribute) {
    // The conversion keeps the low eight bits, so a channel written as 300 becomes 44 and -1
    // becomes 255; a missing channel is 0.
    return static_cast<std::uint8_t>(node->GetAttributeInt(attribute, 0));
}

// Every named child called `element` of a list, loaded with `load` into `entries`.
template <typename Value, typename Load, typename Drop>
void LoadList(IXmlNode* list, const char16_t* element, std::map<std::u16string, Value>& entries,
              Load load, Drop drop) {
    // A list that itself refers elsewhere by "use" adds nothing; children without a name, or whose
    // value fails to load, are skipped.
    if (list == nullptr || list->GetAttribute(u"use", nullptr) != nullptr) {
        return;
    }
    for (IXmlNode* child = list->FindChild(element); child != nullptr;
         child = list->FindNextChild(child, element)) {
        const char16_t* name = child->GetAttribute(u"name", nullptr);
        Value value{};
        if (name == nullptr || !load(child, value)) {
            continue;
        }
        // A name seen again replaces the earlier value, which `drop` releases first so that the
        // earlier reference is not lost.
        const auto [entry, added] = entries.emplace(name, value);
        if (!added) {
            drop(entry->second);
            entry->second = value;
        }
    }
}

} // namespace

int LoadColor(IXmlWndRes* res, IXmlNode* node, Color& color) {
    // On failure `color` is left as it was, so callers can preset a fallback before calling.
    IXmlNode* definition = ResolveUse(res, node, u"Color");
    if (definition == nullptr) {
        return 0;
    }
    color = Color{ChannelOf(definition, u"red"), ChannelOf(definition, u"green"),
                  ChannelOf(definition, u"blue"), ChannelOf(definition, u"alpha")};
    return 1;
}

int LoadMarginInfo(IXmlWndRes* res, IXmlNode* node, MarginInfo& margins) {
    IXmlNode* definition = ResolveUse(res, node, u"MarginInfo");
    if (definition == nullptr) {
        return 0;
    }
    // Each margin the definition leaves out is 0.
    margins = MarginInfo{definition->GetAttributeInt(u"MarginLeft", 0),
                         definition->GetAttributeInt(u"MarginTop", 0),
                         definition->GetAttributeInt(u"MarginRight", 0),
                         definition->GetAttributeInt(u"MarginBottom", 0)};
    return 1;
}

IImage* LoadImageW(IXmlWndRes* res, IXmlNode* node) {
    IXmlNode* definition = ResolveUse(res, node, u"Image");
    IResMgr* resMgr = ResMgrOf(res);
    const char16_t* file =
        definition != nullptr ? definition->GetAttribute(u"file", nullptr) : nullptr;
    if (file == nullptr || resMgr == nullptr) {
        return nullptr;
    }
    // A Stretch child hands its four margins to the manager; without one the shorter overload is
    // used.
    if (IXmlNode* stretch = definition->FindChild(u"Stretch")) {
        return resMgr->LoadImage(
            file, stretch->GetAttributeInt(u"left", 0), stretch->GetAttributeInt(u"top", 0),
            stretch->GetAttributeInt(u"right", 0), stretch->GetAttributeInt(u"bottom", 0), 1);
    }
    return resMgr->LoadImage(file, 1);
}

IFont* LoadFont(IXmlWndRes* res, IXmlNode* node) {
    IXmlNode* definition = ResolveUse(res, node, u"Font");
    IResMgr* resMgr = ResMgrOf(res);
    const char16_t* face =
        definition != nullptr ? definition->GetAttribute(u"face", nullptr) : nullptr;
    if (face == nullptr || resMgr == nullptr) {
        return nullptr;
    }
    // Each style word sets its own bit; a height of 12 and a weight of 400 apply when those
    // attributes are absent.
    const std::uint32_t styleBits = (IsTrue(definition, u"italic") ? FONT_ITALIC : 0u) |
                                    (IsTrue(definition, u"underLine") ? FONT_UNDERLINE : 0u) |
                                    (IsTrue(definition, u"strikeout") ? FONT_STRIKEOUT : 0u);
    return resMgr->LoadFont(face, definition->GetAttributeInt(u"height", 12),
                            definition->GetAttributeInt(u"weight", 400), styleBits);
}

IBackground* LoadBackground(IXmlWndRes* res, IXmlNode* node) {
    IXmlNode* definition = ResolveUse(res, node, u"Background");
    if (definition == nullptr) {
        return nullptr;
    }
    // Only the first of Image, Fade and Solid found, checked in that order, decides the kind of
    // background.
    if (IXmlNode* image = definition->FindChild(u"Image")) {
        // Also without a decodable image: such a background draws nothing.
        return new CImageBackground(LoadImageW(res, image));
    }
    if (IXmlNode* fade = definition->FindChild(u"Fade")) {
        // Begin and End stay transparent black when missing or unresolved, since LoadColor leaves
        // its output unchanged on failure.
        Color begin{0, 0, 0, 0};
        Color end{0, 0, 0, 0};
        if (IXmlNode* child = fade->FindChild(u"Begin")) {
            LoadColor(res, child, begin);
        }
        if (IXmlNode* child = fade->FindChild(u"End")) {
            LoadColor(res, child, end);
        }
        // Any type other than "Horizontal" (in any case) gives a vertical fade; a fade without a
        // type counts as horizontal.
        const bool horizontal =
            EqualsIgnoreCase(fade->GetAttribute(u"type", u"Horizontal"), u"Horizontal");
        return new CFadeBackground(begin, end, horizontal);
    }
    if (IXmlNode* solid = definition->FindChild(u"Solid")) {
        Color color{0, 0, 0, 0};
        LoadColor(res, solid, color);
        return new CSolidBackground(color);
    }
    return nullptr;
}

void LoadImageList(IXmlWndRes* res, IXmlNode* node,
                   std::map<std::u16string, IBackground*>& images) {
    // Replaced backgrounds are destroyed and replaced fonts released, so each name holds one
    // reference at a time.
    LoadList(
        node, u"Image", images,
        [res](IXmlNode* child, IBackground*& value) {
            value = LoadBackground(res, child);
            return value != nullptr;
        },
        [](IBackground* old) { old->Destroy(); });
}

void LoadFontList(IXmlWndRes* res, IXmlNode* node, std::map<std::u16string, IFont*>& fonts) {
    LoadList(
        node, u"Font", fonts,
        [res](IXmlNode* child, IFont*& value) {
            value = LoadFont(res, child);
            return value != nullptr;
        },
        [](IFont* old) { old->Release(); });
}

// Colours are plain values, so the drop step does nothing.
void LoadColorList(IXmlWndRes* res, IXmlNode* node, std::map<std::u16string, Color>& colors) {
    LoadList(
        node, u"Color", colors,
        [res](IXmlNode* child, Color& value) { return LoadColor(res, child, value) != 0; },
        [](Color) {});
}

} // namespace BrimbleUI
