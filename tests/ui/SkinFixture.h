#pragma once

#include "SkinPackageBuilder.h"
#include "TempDir.h"

#include "ui/resources/ResMgr.h"

#include <memory>
#include <string>
#include <vector>

namespace uitest {

// Releases objects handed out by the library through their own operation.
struct ReleaseDeleter {
    void operator()(BrimbleUI::IBackground* background) const { background->Destroy(); }
    template <typename T> void operator()(T* object) const { object->Release(); }
};
template <typename T> using Held = std::unique_ptr<T, ReleaseDeleter>;

// A skin package written to a temporary folder and a resource manager that reads it.
class SkinFixture {
public:
    explicit SkinFixture(const std::vector<PackageEntry>& entries, bool compressed = true);

    BrimbleUI::CResMgr& ResMgr() { return m_resMgr; }
    const std::filesystem::path& PackagePath() const { return m_package; }
    // Rewrites the package in place (the resource manager keeps its skin path).
    void Rewrite(const std::vector<PackageEntry>& entries);
    Held<BrimbleUI::IXmlWndRes> LoadRes(const char16_t* xmlFile);

private:
    testsupport::TempDir m_dir;
    std::filesystem::path m_package;
    bool m_compressed;
    BrimbleUI::CResMgr m_resMgr;
};

// A skin XML file with the given definitions under <Resource> (and optional imports).
std::string SkinXml(const std::string& resources, const std::vector<std::string>& imports = {},
                    const std::string& rootAttributes = "");

} // namespace uitest
