#pragma once

#include "BrimbleUI/BrimbleResources.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace BrimbleUI {

// One element of a parsed skin XML file. A node owns its children.
class CXmlNode final : public IXmlNode {
public:
    explicit CXmlNode(std::u16string name);
    ~CXmlNode() override;
    CXmlNode(const CXmlNode&) = delete;
    CXmlNode& operator=(const CXmlNode&) = delete;

    const char16_t* GetName() override { return m_name.c_str(); }
    const char16_t* GetText() override;
    IXmlNode* GetParent() override { return m_parent; }
    IXmlNode* GetPrevSibling() override { return m_prev; }
    IXmlNode* GetNextSibling() override { return m_next; }
    IXmlNode* GetFirstChild() override { return m_firstChild; }
    IXmlNode* GetLastChild() override { return m_lastChild; }
    IXmlNode* FindChild(const char16_t* name) override;
    IXmlNode* FindNextChild(IXmlNode* after, const char16_t* name) override;
    unsigned GetAttributeCount() override { return static_cast<unsigned>(m_attributes.size()); }
    const char16_t* GetAttributeName(unsigned index) override;
    const char16_t* GetAttributeValue(unsigned index) override;
    int GetAttributeInt(const char16_t* name, int defaultValue) override;
    const char16_t* GetAttribute(const char16_t* name, const char16_t* defaultValue) override;

    CXmlNode* Parent() const { return m_parent; }
    void AppendChild(CXmlNode* child);
    void AddAttribute(std::u16string name, std::u16string value);
    // Character data arrives in pieces (split by children, comments or buffer ends).
    void AppendText(std::string_view utf8) { m_utf8Text.append(utf8); }

private:
    CXmlNode* m_parent = nullptr;
    CXmlNode* m_firstChild = nullptr;
    CXmlNode* m_lastChild = nullptr;
    CXmlNode* m_prev = nullptr;
    CXmlNode* m_next = nullptr;
    std::u16string m_name;
    std::string m_utf8Text;
    std::u16string m_text;
    bool m_textConverted = false;
    std::vector<std::pair<std::u16string, std::u16string>> m_attributes;
};

// Decimal integer as the skins write them: leading blanks, an optional sign, then digits up to
// the first other character; 0 without digits. Values beyond 32 bits are clamped.
int ParseSkinInt(std::u16string_view text);

} // namespace BrimbleUI
