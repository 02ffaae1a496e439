#pragma once

#include "core/TzkObjectCount.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace tinyxml2 {
class XMLDocument;
}

namespace TZK::CORE {

// A name/value XML file (ClientConfig.xml): a root element (any name) whose children carry
// `name` and `value` attributes. Children without either are ignored, a later name replaces an
// earlier value; comments and `describe` are kept in the document but never read.
class TzkConfig : public TZK::TzkObjectCountT<TzkConfig> {
public:
    TzkConfig();
    ~TzkConfig() override;
    TzkConfig(const TzkConfig&) = delete;
    TzkConfig& operator=(const TzkConfig&) = delete;

    // False (and a log line) when the file cannot be read, is not well-formed XML or has no
    // root element; the object is then empty.
    bool Load(const std::string& strPath);
    // The same from text in memory.
    bool LoadText(const char* pText, size_t nLength);

    bool Has(const std::string& strName) const;
    // The value, empty when the name is unknown.
    std::string Get(const std::string& strName) const;
    // Sets a value; a new name gets a new child element named like the root's first child
    // ("list" when the root has none) when the document is saved.
    void Set(const std::string& strName, const std::string& strValue);
    const std::map<std::string, std::string>& GetValues() const { return m_values; }

    // Writes the document with every value into the children of its name (new names appended,
    // ascending), keeping the byte order mark when the loaded file had one. Written to a
    // temporary file and renamed, so a failed save leaves the old file intact.
    bool Save(const std::string& strPath);

private:
    void Clear();

    std::map<std::string, std::string> m_values;
    std::unique_ptr<tinyxml2::XMLDocument> m_pDocument;
};

} // namespace TZK::CORE
