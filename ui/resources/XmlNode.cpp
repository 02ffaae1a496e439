/*
 * Implements the skin XML tree: each node links to its parent, its siblings and its first and last
 * child, and holds ordered attributes and raw character data. The parser builds the tree through
 * AppendChild, AddAttribute and AppendText, and readers then walk it through the IXmlNode lookups.
 * Text stays UTF-8 until GetText first converts it, and element and attribute names are matched
 * exactly, case included.
 */
#include "ui/resources/XmlNode.h"

#include "ui/platform/Utf16.h"

#include <climits>
#include <cstdint>

namespace BrimbleUI {

namespace {

bool SameName(const std::u16string& stored, const char16_t* name) {
    return stored == name;
}

} // namespace

CXmlNode::CXmlNode(std::u16string name) : m_name(std::move(name)) {}

CXmlNode::~CXmlNode() {
    // Children are deleted without recursion: skin files may nest deeply.
    std::vector<CXmlNode*> pending;
    for (CXmlNode* child = m_firstChild; child != nullptr; child = child->m_next) {
        pending.push_back(child);
    }
    while (!pending.empty()) {
        CXmlNode* node = pending.back();
        pending.pop_back();
        for (CXmlNode* child = node->m_firstChild; child != nullptr; child = child->m_next) {
            pending.push_back(child);
        }
        // Clearing the child links before delete keeps each node's own destructor from visiting
        // children that are already queued here.
        node->m_firstChild = node->m_lastChild = nullptr;
        delete node;
    }
}

const char16_t* CXmlNode::GetText() {
    // The first call converts the text and frees the UTF-8 buffer; later calls return the stored
    // UTF-16 copy.
    if (!m_textConverted) {
        m_text = Utf8ToUtf16(m_utf8Text);
        m_utf8Text.clear();
        m_utf8Text.shrink_to_fit();
        m_textConverted = true;
    }
    return m_text.c_str();
}

IXmlNode* CXmlNode::FindChild(const char16_t* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (CXmlNode* child = m_firstChild; child != nullptr; child = child->m_next) {
        if (SameName(child->m_name, name)) {
            return child;
        }
    }
    return nullptr;
}

IXmlNode* CXmlNode::FindNextChild(IXmlNode* after, const char16_t* name) {
    if (name == nullptr) {
        return nullptr;
    }
    CXmlNode* start = m_firstChild;
    // When `after` is not a child of this node, the search starts again from the first child.
    for (CXmlNode* child = m_firstChild; child != nullptr; child = child->m_next) {
        if (child == after) {
            start = child->m_next;
            break;
        }
    }
    for (CXmlNode* child = start; child != nullptr; child = child->m_next) {
        if (SameName(child->m_name, name)) {
            return child;
        }
    }
    return nullptr;
}

const char16_t* CXmlNode::GetAttributeName(unsigned index) {
    return index < m_attributes.size() ? m_attributes[index].first.c_str() : nullptr;
}

const char16_t* CXmlNode::GetAttributeValue(unsigned index) {
    return index < m_attributes.size() ? m_attributes[index].second.c_str() : nullptr;
}

int CXmlNode::GetAttributeInt(const char16_t* name, int defaultValue) {
    const char16_t* value = GetAttribute(name, nullptr);
    // A value that is present but not numeric parses as 0, not as the default.
    return value == nullptr ? defaultValue : ParseSkinInt(value);
}

const char16_t* CXmlNode::GetAttribute(const char16_t* name, const char16_t* defaultValue) {
    if (name == nullptr) {
        return defaultValue;
    }
    for (const auto& attribute : m_attributes) {
        // When an attribute name repeats, the first one wins.
        if (SameName(attribute.first, name)) {
            return attribute.second.c_str();
        }
    }
    return defaultValue;
}

void CXmlNode::AppendChild(CXmlNode* child) {
    child->m_parent = this;
    // New children go to the end, so children keep document order.
    child->m_prev = m_lastChild;
    if (m_lastChild != nullptr) {
        m_lastChild->m_next = child;
    } else {
        m_firstChild = child;
    }
    m_lastChild = child;
}

void CXmlNode::AddAttribute(std::u16string name, std::u16string value) {
    m_attributes.emplace_back(std::move(name), std::move(value));
}

int ParseSkinInt(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Clamping at INT_MAX + 1 keeps the 64-bit value from overflowing on long runs of digits
        // and still lets "-2147483648" reach INT_MIN.
        if (value > static_cast<std::int64_t>(INT_MAX) + 1) {
            value = static_cast<std::int64_t>(INT_MAX) + 1;
        }
    }
    value = negative ? -value : value;
    // Positive results above INT_MAX, such as "3000000000", become INT_MAX.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

} // namespace BrimbleUI
