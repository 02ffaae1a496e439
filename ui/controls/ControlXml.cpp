/*
 * Reads one control's XML through a chain of definitions. The constructor follows "template"
 * attributes from the element to same-kind definitions that the resource finds. Each reader walks
 * that chain in order. The First readers let the element win over its templates, while All and
 * Style gather from every link.
 */
#include "ui/controls/ControlXml.h"

#include "ui/platform/Utf16.h"
#include "ui/resources/UiLog.h"

#include <algorithm>
#include <string>

namespace BrimbleUI {

namespace {

// Window coordinates travel in 16 bits; margins beyond that are damage.
constexpr int kLargestMargin = 32767;

} // namespace

ControlXml::ControlXml(IXmlWndRes* res, IXmlNode* element, const char16_t* kind) : m_res(res) {
    // A null element, or one with another name, leaves the chain empty, which IsValid reports.
    if (element == nullptr || std::u16string(element->GetName()) != kind) {
        return;
    }
    for (IXmlNode* node = element; node != nullptr;) {
        // A node seen before means a loop. For example, if A's template is B and B's is A, the
        // chain stops as [A, B].
        if (std::find(m_chain.begin(), m_chain.end(), node) != m_chain.end()) {
            UiLog("the templates of %s \"%s\" form a loop", Utf16ToUtf8(kind).c_str(),
                  Utf16ToUtf8(Name()).c_str());
            break;
        }
        m_chain.push_back(node);
        const char16_t* name = node->GetAttribute(u"template", u"");
        // An empty "template", a null resource or an undefined name each end the chain.
        node = *name != u'\0' && res != nullptr ? res->FindNode(kind, name) : nullptr;
    }
}

const char16_t* ControlXml::Name() const {
    return m_chain.empty() ? u"" : m_chain.front()->GetAttribute(u"name", u"");
}

const char16_t* ControlXml::FirstAttribute(const char16_t* attribute) const {
    for (IXmlNode* node : m_chain) {
        if (const char16_t* value = node->GetAttribute(attribute, nullptr)) {
            return value;
        }
    }
    return nullptr;
}

IXmlNode* ControlXml::First(const char16_t* child) const {
    for (IXmlNode* node : m_chain) {
        if (IXmlNode* found = node->FindChild(child)) {
            return found;
        }
    }
    return nullptr;
}

IXmlNode* ControlXml::Last(const char16_t* child) const {
    // The last node of All comes from the furthest template that has the child.
    const std::vector<IXmlNode*> all = All(child);
    return all.empty() ? nullptr : all.back();
}

std::vector<IXmlNode*> ControlXml::All(const char16_t* child) const {
    std::vector<IXmlNode*> found;
    for (IXmlNode* node : m_chain) {
        for (IXmlNode* each = node->FindChild(child); each != nullptr;
             each = node->FindNextChild(each, child)) {
            found.push_back(each);
        }
    }
    return found;
}

SkinRef<IBackground> ControlXml::FirstBackground(const char16_t* child) const {
    IXmlNode* node = First(child);
    return SkinRef<IBackground>::Adopt(node != nullptr ? LoadBackground(m_res, node) : nullptr);
}

SkinRef<IFont> ControlXml::FirstFont() const {
    IXmlNode* node = First(u"Font");
    return SkinRef<IFont>::Adopt(node != nullptr ? LoadFont(m_res, node) : nullptr);
}

bool ControlXml::FirstMargins(RECT& margins) const {
    IXmlNode* marge = First(u"Marge");
    if (marge == nullptr) {
        return false;
    }
    const auto side = [marge](const char16_t* name) {
        // Each side is clamped, so left="-5" gives 0 and 40000 gives 32767.
        return std::clamp(marge->GetAttributeInt(name, 0), 0, kLargestMargin);
    };
    margins = RECT{side(u"left"), side(u"top"), side(u"right"), side(u"bottom")};
    return true;
}

IRange* ControlXml::LoadFirstRange() const {
    IXmlNode* range = First(u"Range");
    return range != nullptr ? LoadRange(m_res, range) : nullptr;
}

} // namespace BrimbleUI
