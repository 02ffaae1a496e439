#pragma once

#include "config/TzkDownloadConfigFile.h"
#include "config/TzkWorkFolder.h"

#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

namespace TZK {
namespace CPEER {

// One file unpacked from a configuration package: its name inside the archive (which decides
// its role) and where it now lies.
struct TzkPackageMember {
    std::string m_strName;
    std::string m_strPath;
};

// Fetches configuration packages into a private work folder, unpacks them and loads XML files.
class TzkLoadXmlFile {
public:
    // Texts longer than this are not configuration files.
    static constexpr size_t kMaxXmlFileSize = size_t{64} * 1024 * 1024;

    TzkLoadXmlFile() = default;
    virtual ~TzkLoadXmlFile() = default;
    TzkLoadXmlFile(const TzkLoadXmlFile&) = delete;
    TzkLoadXmlFile& operator=(const TzkLoadXmlFile&) = delete;

    // Loads a local XML file into the document; a ".zip" path is a URL of a single-XML package
    // instead (LoadZipXml). nError becomes 101 when a fetched XML cannot be loaded.
    bool Load(tinyxml2::XMLDocument& document, const std::string& strPath,
              TzkProgressCallback pfnProgress, void* pUser, int& nError);
    // Downloads the package at strUrl and unpacks it into the package folder.
    bool LoadConfig(const std::string& strUrl, std::vector<TzkPackageMember>& vecMembers,
                    int& nError);
    // Downloads a package whose first member is the XML named like the archive, and loads it.
    bool LoadZipXml(const std::string& strUrl, tinyxml2::XMLDocument& document, int& nError);
    static bool LoadLocalXmlConfig(tinyxml2::XMLDocument& document, const std::string& strPath);

    // The package folder is emptied after every configuration run.
    void RemovePackageFolder() { m_workFolder.RemovePackageFolder(); }
    std::string GetPackageFolder() { return m_workFolder.GetPackageFolder(); }
    TzkDownloadConfigFile& GetDownloader() { return m_download; }

    // The last path component of a URL (query and fragment dropped); empty when there is none.
    static std::string UrlFileName(const std::string& strUrl);
    // Extension of a name, lower case, with its dot (".zip"); empty when there is none.
    static std::string LowerExtension(const std::string& strName);

private:
    TzkDownloadConfigFile m_download;
    TzkWorkFolder m_workFolder;
};

} // namespace CPEER
} // namespace TZK
