/*
 * Parses skin XML with expat into a CXmlNode tree owned by the parser object, which the resource
 * manager hands out with reference counts. Load reads a skin-package entry through the manager and
 * passes its bytes to Parse, where expat's callbacks build the tree while m_current tracks the
 * element still open. When the last reference goes, the object asks the manager to forget it
 * before deleting itself.
 */
#include "ui/resources/XmlParser.h"

#include "ui/platform/Utf16.h"
#include "ui/resources/ResMgr.h"
#include "ui/resources/UiLog.h"
#include "ui/resources/XmlNode.h"

#include <climits>
#include <vector>

namespace BrimbleUI {

CXmlParser::CXmlParser(CResMgr* resMgr) : m_resMgr(resMgr) {}

CXmlParser::~CXmlParser() = default;

int CXmlParser::Parse(const char* data, int length) {
    // Any earlier tree is discarded first, so a failed parse leaves no root.
    m_root.reset();
    m_current = nullptr;
    if (data == nullptr || length < 0) {
        return 0;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        UiLog("cannot create an XML parser");
        return 0;
    }
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, &CXmlParser::OnElementStart, &CXmlParser::OnElementEnd);
    XML_SetCharacterDataHandler(parser, &CXmlParser::OnCharacterData);
    // The whole buffer is given as the final piece, so an element left unclosed is reported as an
    // error.
    const bool parsed = XML_Parse(parser, data, length, 1) == XML_STATUS_OK;
    if (!parsed) {
        UiLog("XML error at line %lu: %s",
              static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)),
              XML_ErrorString(XML_GetErrorCode(parser)));
    }
    XML_ParserFree(parser);
    // A parse that produced no root or left an element open counts as a failure.
    if (!parsed || m_root == nullptr || m_current != nullptr) {
        m_root.reset();
        m_current = nullptr;
        return 0;
    }
    return 1;
}

int CXmlParser::Load(const char16_t* key) {
    if (key == nullptr || *key == u'\0' || m_resMgr == nullptr) {
        return 0;
    }
    std::vector<char> bytes;
    if (!m_resMgr->ReadSkinEntry(key, bytes)) {
        return 0;
    }
    // Expat takes an int length, so larger entries are refused.
    if (bytes.size() > static_cast<size_t>(INT_MAX)) {
        UiLog("XML entry too large");
        return 0;
    }
    return Parse(bytes.data(), static_cast<int>(bytes.size()));
}

IXmlNode* CXmlParser::GetRoot() {
    return m_root.get();
}

IXmlParser* CXmlParser::AddRef() {
    ++m_refs;
    return this;
}

void CXmlParser::Release() {
    if (--m_refs > 0) {
        return;
    }
    // The manager drops its cache entry for this name and pointer before the object is freed.
    if (m_resMgr != nullptr && !m_cacheName.empty()) {
        m_resMgr->ForgetXmlParser(m_cacheName, this);
    }
    delete this;
}

void XMLCALL CXmlParser::OnElementStart(void* self, const XML_Char* name,
                                        const XML_Char** attributes) {
    auto* parser = static_cast<CXmlParser*>(self);
    auto* node = new CXmlNode(Utf8ToUtf16(name));
    // Expat passes the attributes as a null-terminated array of name and value pairs.
    for (const XML_Char** pair = attributes; pair[0] != nullptr; pair += 2) {
        node->AddAttribute(Utf8ToUtf16(pair[0]), Utf8ToUtf16(pair[1]));
    }
    // The first element becomes the root; every later one becomes a child of the element still
    // open.
    if (parser->m_root == nullptr) {
        parser->m_root.reset(node);
    } else {
        parser->m_current->AppendChild(node);
    }
    parser->m_current = node;
}

void XMLCALL CXmlParser::OnElementEnd(void* self, const XML_Char* /*name*/) {
    auto* parser = static_cast<CXmlParser*>(self);
    // Closing an element returns to its parent, and closing the root sets this back to null, which
    // Parse checks.
    parser->m_current = parser->m_current->Parent();
}

void XMLCALL CXmlParser::OnCharacterData(void* self, const XML_Char* data, int length) {
    auto* parser = static_cast<CXmlParser*>(self);
    // Text outside any element is dropped; other text may arrive over several calls and is
    // appended.
    if (parser->m_current != nullptr && length > 0) {
        parser->m_current->AppendText(std::string_view(data, static_cast<size_t>(length)));
    }
}

} // namespace BrimbleUI
