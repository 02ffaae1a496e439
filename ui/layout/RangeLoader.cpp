// LoadRange: a CRange from its XML form.

#include "BrimbleUI/BrimbleLayout.h"
#include "BrimbleUI/BrimbleResources.h"

#include "ui/layout/PositionWords.h"
#include "ui/resources/SkinText.h"

namespace BrimbleUI {

CRange::Position PositionOf(const char16_t* word) {
    static const struct {
        const char16_t* word;
        CRange::Position position;
    } kWords[] = {
        {u"Left", CRange::Left},
        {u"Top", CRange::Top},
        {u"Right", CRange::Right},
        {u"Bottom", CRange::Bottom},
        {u"LeftTop", CRange::LeftTop},
        {u"LeftCenter", CRange::LeftCenter},
        {u"LeftBottom", CRange::LeftBottom},
        {u"CenterTop", CRange::CenterTop},
        {u"CenterCenter", CRange::CenterCenter},
        {u"CenterBottom", CRange::CenterBottom},
        {u"RightTop", CRange::RightTop},
        {u"RightCenter", CRange::RightCenter},
        {u"RightBottom", CRange::RightBottom},
    };
    // Linear scan; each entry is compared ignoring case, so "lefttop" and "LEFTTOP" both give
    // LeftTop.
    for (const auto& entry : kWords) {
        if (EqualsIgnoreCase(word, entry.word)) {
            return entry.position;
        }
    }
    // Missing, empty or unknown words.
    return CRange::LeftTop;
}

// Returns null when the element is null or has neither a Size nor an Anchors child; otherwise a
// newly allocated CRange handed to the caller.
IRange* LoadRange(IXmlWndRes* /*res*/, IXmlNode* rangeElement) {
    if (rangeElement == nullptr) {
        return nullptr;
    }
    IXmlNode* size = rangeElement->FindChild(u"Size");
    IXmlNode* anchors = rangeElement->FindChild(u"Anchors");
    if (size == nullptr && anchors == nullptr) {
        return nullptr;
    }
    auto* range = new CRange;
    if (size != nullptr) {
        // A missing cx or cy becomes -1, the value PlaceEdges treats as not fixed.
        range->SetWidth(size->GetAttributeInt(u"cx", -1));
        range->SetHeight(size->GetAttributeInt(u"cy", -1));
    }
    // Anchors are added in document order, which is the order GetRect applies them; without an
    // Anchors element the loop does not run.
    for (IXmlNode* anchor = anchors != nullptr ? anchors->FindChild(u"Anchor") : nullptr;
         anchor != nullptr; anchor = anchors->FindNextChild(anchor, u"Anchor")) {
        IXmlNode* offset = anchor->FindChild(u"Offset");
        // Missing attributes read as empty: the position words fall back to LeftTop and the empty
        // aim names the parent; a missing Offset gives (0, 0).
        range->AddAnchor(PositionOf(anchor->GetAttribute(u"position", u"")),
                         anchor->GetAttribute(u"anchorAim", u""),
                         PositionOf(anchor->GetAttribute(u"aimPosition", u"")),
                         offset != nullptr ? offset->GetAttributeInt(u"x", 0) : 0,
                         offset != nullptr ? offset->GetAttributeInt(u"y", 0) : 0);
    }
    return range;
}

} // namespace BrimbleUI
