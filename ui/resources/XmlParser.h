#pragma once

#include "BrimbleUI/BrimbleResources.h"

#include <expat.h>

#include <memory>
#include <string>

namespace BrimbleUI {

class CResMgr;
class CXmlNode;

// Parses one skin XML document with expat into a tree of CXmlNode. Shared by reference count;
// a parser entered in the resource manager's XML cache leaves it with its last reference.
class CXmlParser final : public IXmlParser {
public:
    // `resMgr` names the skin package `Load` reads from; null allows only `Parse`.
    explicit CXmlParser(CResMgr* resMgr);
    CXmlParser(const CXmlParser&) = delete;
    CXmlParser& operator=(const CXmlParser&) = delete;

    int Parse(const char* data, int length) override;
    int Load(const char16_t* key) override;
    IXmlNode* GetRoot() override;
    IXmlParser* AddRef() override;
    void Release() override;

    CXmlNode* Root() const { return m_root.get(); }
    // Called by the resource manager when it caches the parser under the entry name.
    void SetCacheName(const std::u16string& name) { m_cacheName = name; }
    // Called when the resource manager goes away first.
    void DetachFromResMgr() { m_resMgr = nullptr; }

private:
    ~CXmlParser() override;
    static void XMLCALL OnElementStart(void* self, const XML_Char* name,
                                       const XML_Char** attributes);
    static void XMLCALL OnElementEnd(void* self, const XML_Char* name);
    static void XMLCALL OnCharacterData(void* self, const XML_Char* data, int length);

    CResMgr* m_resMgr;
    std::u16string m_cacheName;
    int m_refs = 1;
    std::unique_ptr<CXmlNode> m_root;
    CXmlNode* m_current = nullptr;
};

} // namespace BrimbleUI
