#pragma once

#include "BrimbleUI/BrimbleResources.h"

#include <map>
#include <string>

namespace BrimbleUI {

class CResMgr;
class CXmlParser;

// One XML file of a skin with every file it imports, keyed by file name. Definitions are looked
// up in the order of the file names, so the file whose name sorts first wins a duplicate.
class CXmlWndRes final : public IXmlWndRes {
public:
    explicit CXmlWndRes(CResMgr* resMgr) : m_resMgr(resMgr) {}
    CXmlWndRes(const CXmlWndRes&) = delete;
    CXmlWndRes& operator=(const CXmlWndRes&) = delete;

    IXmlNode* FindNode(const char16_t* kind, const char16_t* name) override;
    void Release() override;

    // Adds the file and, transitively, its imports. A file that is already in the set is not
    // added again, which also ends import cycles; a file that cannot be read or parsed is left
    // out.
    void AddFile(const std::u16string& file);
    CResMgr* ResMgr() const { return m_resMgr; }

private:
    ~CXmlWndRes() override = default;

    CResMgr* m_resMgr;
    std::map<std::u16string, CXmlParser*> m_files;
};

} // namespace BrimbleUI
