/*
 * Builds a skin package in the fixture's temporary folder and points a resource manager at it.
 * Rewrite regenerates the same file so later loads see new entries, and SkinXml assembles skin
 * documents as strings to store in those entries.
 */
#include "SkinFixture.h"

#include "ui/platform/Utf16.h"

namespace uitest {

// m_package is built from m_dir, which works because m_dir is declared first and so is constructed
// first.
SkinFixture::SkinFixture(const std::vector<PackageEntry>& entries, bool compressed)
    : m_package(m_dir / "skin.dat"), m_compressed(compressed) {
    // The package is written before the manager is given its path, so the file exists by then.
    Rewrite(entries);
    m_resMgr.SetSkinFile(BrimbleUI::Utf8ToUtf16(m_package.string()).c_str(), 0);
}

void SkinFixture::Rewrite(const std::vector<PackageEntry>& entries) {
    WritePackage(m_package, PackageBytes(entries), m_compressed);
}

Held<BrimbleUI::IXmlWndRes> SkinFixture::LoadRes(const char16_t* xmlFile) {
    return Held<BrimbleUI::IXmlWndRes>(m_resMgr.LoadXmlWndRes(xmlFile));
}

std::string SkinXml(const std::string& resources, const std::vector<std::string>& imports,
                    const std::string& rootAttributes) {
    std::string xml = "<BrimbleUI " + rootAttributes + ">";
    if (!imports.empty()) {
        xml += "<Imports>";
        for (const std::string& file : imports) {
            xml += "<Import file=\"" + file + "\"/>";
        }
        xml += "</Imports>";
    }
    return xml + "<Resource>" + resources + "</Resource></BrimbleUI>";
}

} // namespace uitest
