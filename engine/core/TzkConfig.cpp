/*
 * Keeps a flat name-to-value map read from any XML file whose root holds items with "name" and
 * "value" attributes. The parsed document is kept alongside the map so that Save can write values
 * back into the same structure. Set only changes the map. Save copies every map entry into the
 * document, adding elements for new names, then writes the file through a temporary.
 */
#include "core/TzkConfig.h"

#include "core/TzkLog.h"

#include <cstdio>
#include <tinyxml2.h>

namespace TZK::CORE {

namespace {

constexpr const char* kDefaultRoot = "Config";
constexpr const char* kDefaultItem = "list";

} // namespace

TzkConfig::TzkConfig() = default;

TzkConfig::~TzkConfig() = default;

void TzkConfig::Clear() {
    m_values.clear();
    // Dropping the document too makes the next Save build a fresh one.
    m_pDocument.reset();
}

bool TzkConfig::Load(const std::string& strPath) {
    Clear();
    auto pDocument = std::make_unique<tinyxml2::XMLDocument>();
    if (pDocument->LoadFile(strPath.c_str()) != tinyxml2::XML_SUCCESS) {
        WriteLog("%s , load failed: %s , file=%s", "TZK::CORE::TzkConfig::Load",
                 pDocument->ErrorStr(), strPath.c_str());
        return false;
    }
    m_pDocument = std::move(pDocument);
    // A null pointer tells LoadText to read values from the document just stored instead of
    // parsing text.
    if (!LoadText(nullptr, 0)) {
        WriteLog("%s , no root element , file=%s", "TZK::CORE::TzkConfig::Load", strPath.c_str());
        return false;
    }
    return true;
}

bool TzkConfig::LoadText(const char* pText, size_t nLength) {
    if (pText != nullptr) {
        // The old values and document are dropped before parsing, so a parse failure leaves the
        // object empty.
        Clear();
        auto pDocument = std::make_unique<tinyxml2::XMLDocument>();
        if (pDocument->Parse(pText, nLength) != tinyxml2::XML_SUCCESS) {
            return false;
        }
        m_pDocument = std::move(pDocument);
    }
    const tinyxml2::XMLElement* pRoot =
        m_pDocument != nullptr ? m_pDocument->FirstChildElement() : nullptr;
    if (pRoot == nullptr) {
        Clear();
        return false;
    }
    for (const tinyxml2::XMLElement* pItem = pRoot->FirstChildElement(); pItem != nullptr;
         pItem = pItem->NextSiblingElement()) {
        const char* szName = pItem->Attribute("name");
        const char* szValue = pItem->Attribute("value");
        if (szName != nullptr && szValue != nullptr) {
            // Only elements with both attributes are kept. When a name repeats, the later value
            // wins.
            m_values[szName] = szValue;
        }
    }
    return true;
}

bool TzkConfig::Has(const std::string& strName) const {
    return m_values.count(strName) != 0;
}

std::string TzkConfig::Get(const std::string& strName) const {
    const auto it = m_values.find(strName);
    return it != m_values.end() ? it->second : std::string();
}

void TzkConfig::Set(const std::string& strName, const std::string& strValue) {
    m_values[strName] = strValue;
}

bool TzkConfig::Save(const std::string& strPath) {
    if (m_pDocument == nullptr) {
        // With no loaded document, a new one is built with an XML declaration and an empty
        // "Config" root.
        m_pDocument = std::make_unique<tinyxml2::XMLDocument>();
        m_pDocument->InsertEndChild(m_pDocument->NewDeclaration("xml version=\"1.0\" "));
        m_pDocument->InsertEndChild(m_pDocument->NewElement(kDefaultRoot));
    }
    tinyxml2::XMLElement* pRoot = m_pDocument->FirstChildElement();
    const tinyxml2::XMLElement* pFirst = pRoot->FirstChildElement();
    // New items copy the element name of the first existing item, so the file keeps its own
    // naming. A new file uses "list".
    const std::string strItem = pFirst != nullptr ? pFirst->Name() : kDefaultItem;
    for (const auto& [strName, strValue] : m_values) {
        bool bFound = false;
        // Every element carrying the name is updated, so duplicates in the file all receive the
        // same value.
        for (tinyxml2::XMLElement* pItem = pRoot->FirstChildElement(); pItem != nullptr;
             pItem = pItem->NextSiblingElement()) {
            const char* szName = pItem->Attribute("name");
            if (szName != nullptr && strName == szName) {
                pItem->SetAttribute("value", strValue.c_str());
                bFound = true;
            }
        }
        if (!bFound) {
            tinyxml2::XMLElement* pItem = pRoot->InsertNewChildElement(strItem.c_str());
            pItem->SetAttribute("name", strName.c_str());
            pItem->SetAttribute("value", strValue.c_str());
        }
    }
    // Writing to "<path>.tmp" and renaming it over the target means the target is replaced in one
    // step. On failure the temporary file is removed.
    const std::string strTemp = strPath + ".tmp";
    if (m_pDocument->SaveFile(strTemp.c_str()) != tinyxml2::XML_SUCCESS ||
        rename(strTemp.c_str(), strPath.c_str()) != 0) {
        WriteLog("%s , save failed , file=%s", "TZK::CORE::TzkConfig::Save", strPath.c_str());
        remove(strTemp.c_str());
        return false;
    }
    return true;
}

} // namespace TZK::CORE
