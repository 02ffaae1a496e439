#pragma once

#include "BrimbleUI/BrimbleLayout.h"
#include "BrimbleUI/BrimbleResources.h"

#include "ui/controls/StyleWords.h"
#include "ui/resources/SkinRef.h"

#include <cstdint>
#include <vector>

namespace BrimbleUI {

// The XML of one control: its element and the definitions of the same kind that the element's
// "template" attribute chains to, in reading order (the element first, so that its own children
// come before its templates').
class ControlXml {
public:
    // An empty chain when the element is not called `kind`. A template that is not defined ends
    // the chain; one that comes back to a definition already read ends it with a log line.
    ControlXml(IXmlWndRes* res, IXmlNode* element, const char16_t* kind);

    bool IsValid() const { return !m_chain.empty(); }
    IXmlWndRes* Res() const { return m_res; }
    // The element's "name" attribute (empty without one).
    const char16_t* Name() const;
    // The first value of an attribute along the chain; null when no element has it.
    const char16_t* FirstAttribute(const char16_t* attribute) const;
    // The first or last child called `child` along the chain; null when there is none.
    IXmlNode* First(const char16_t* child) const;
    IXmlNode* Last(const char16_t* child) const;
    // Every child called `child` along the chain, in reading order.
    std::vector<IXmlNode*> All(const char16_t* child) const;
    // The "style" words of every element of the chain, OR-ed; `bitsOf` reads one "style".
    template <typename BitsOf> std::uint32_t Style(BitsOf bitsOf) const {
        std::uint32_t bits = 0;
        for (IXmlNode* node : m_chain) {
            bits |= bitsOf(node->GetAttribute(u"style", nullptr));
        }
        return bits;
    }
    template <std::size_t N> std::uint32_t Style(const StyleWord (&table)[N]) const {
        return Style([&table](const char16_t* words) { return StyleBitsOf(words, table); });
    }
    // The first "Range" along the chain, loaded (one reference for the caller), or null.
    IRange* LoadFirstRange() const;
    // The first child of that name along the chain loaded as a background / as a font (null
    // when there is none or it fails to load).
    SkinRef<IBackground> FirstBackground(const char16_t* child) const;
    SkinRef<IFont> FirstFont() const;
    // The first "Marge" along the chain ("left", "top", "right", "bottom", default 0, limited to
    // what a window can have); false when there is none.
    bool FirstMargins(RECT& margins) const;

private:
    IXmlWndRes* m_res;
    std::vector<IXmlNode*> m_chain;
};

} // namespace BrimbleUI
