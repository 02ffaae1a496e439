/*
 * Gathers one skin XML file and its transitive imports as cached parsers, then finds named
 * definitions across them. AddFile fills m_files through the resource manager; FindNode scans each
 * file's Resource element in map key order; Release hands back each parser's reference before
 * deleting the object.
 */
#include "ui/resources/XmlWndRes.h"

#include "ui/resources/ResMgr.h"
#include "ui/resources/XmlNode.h"
#include "ui/resources/XmlParser.h"

#include <vector>

namespace BrimbleUI {

IXmlNode* CXmlWndRes::FindNode(const char16_t* kind, const char16_t* name) {
    if (kind == nullptr || name == nullptr) {
        return nullptr;
    }
    for (const auto& file : m_files) {
        IXmlNode* resource = file.second->Root()->FindChild(u"Resource");
        for (IXmlNode* node = resource != nullptr ? resource->FindChild(kind) : nullptr;
             node != nullptr; node = resource->FindNextChild(node, kind)) {
            // Comparing through string_view matches the attribute's characters rather than pointer
            // values.
            if (std::u16string_view(node->GetAttribute(u"name", u"")) == name) {
                return node;
            }
        }
    }
    return nullptr;
}

void CXmlWndRes::Release() {
    for (const auto& file : m_files) {
        // Gives back the reference each parser carried when AddFile received it.
        file.second->Release();
    }
    delete this;
}

void CXmlWndRes::AddFile(const std::u16string& file) {
    // Imports are followed with a work list rather than recursion: a package may chain many files.
    std::vector<std::u16string> pending{file};
    while (!pending.empty()) {
        const std::u16string name = std::move(pending.back());
        pending.pop_back();
        if (m_files.count(name) != 0) {
            continue;
        }
        CXmlParser* parser = m_resMgr->GetXmlParser(name);
        if (parser == nullptr) {
            continue;
        }
        // Recorded before its imports are read, so a file that imports itself is skipped at the
        // check above.
        m_files.emplace(name, parser);
        IXmlNode* imports = parser->Root()->FindChild(u"Imports");
        // Collected first so it can be pushed reversed: imports A then B give pending B, A, and A
        // is processed next.
        std::vector<std::u16string> found;
        for (IXmlNode* child = imports != nullptr ? imports->GetFirstChild() : nullptr;
             child != nullptr; child = child->GetNextSibling()) {
            if (const char16_t* imported = child->GetAttribute(u"file", nullptr)) {
                found.emplace_back(imported);
            }
        }
        // Last pushed is taken first: keep document order.
        pending.insert(pending.end(), found.rbegin(), found.rend());
    }
}

} // namespace BrimbleUI
