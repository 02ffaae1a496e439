/*
 * Loads XML configuration from a local file or from a zip archive fetched by URL, and unpacks
 * multi-file packages. Load picks the route from the lowercased extension of the last path
 * segment. A ".zip" goes to LoadZipXml, which downloads the archive into the work folder, unpacks
 * it there and parses the XML of the same base name; anything else is parsed from local disk by
 * LoadLocalXmlConfig. LoadConfig instead unpacks every member of a downloaded package into the
 * package folder and returns their names and paths. All downloads go through m_download, whose
 * progress callback Load sets.
 */
#include "config/TzkLoadXmlFile.h"

#include "config/TzkUnzip.h"
#include "config/TzkXmlHelper.h"
#include "core/TzkLog.h"

#include <tinyxml2.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

constexpr int kErrorXmlLoad = 101;
constexpr int kErrorDownload = 3000;

// Reads a regular file (no link followed) of at most nLimit bytes.
bool ReadSmallFile(const std::string& strPath, size_t nLimit, std::string& strText) {
    // O_NOFOLLOW makes open fail on a symbolic link. fstat then requires a regular file of at most
    // nLimit bytes before the whole file is read into strText.
    const int fd = open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool bOk = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
               static_cast<uint64_t>(info.st_size) <= nLimit;
    if (bOk) {
        strText.resize(static_cast<size_t>(info.st_size));
        size_t nDone = 0;
        // The loop handles partial reads and retries on EINTR. A read that returns 0 before the
        // expected size is reached, as when the file shrank, fails the call.
        while (bOk && nDone < strText.size()) {
            const ssize_t n = read(fd, &strText[nDone], strText.size() - nDone);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            bOk = n > 0;
            nDone += n > 0 ? static_cast<size_t>(n) : 0;
        }
    }
    close(fd);
    return bOk;
}

} // namespace

std::string TzkLoadXmlFile::UrlFileName(const std::string& strUrl) {
    const std::string path = strUrl.substr(0, strUrl.find_first_of("?#"));
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name == "." || name == ".." || name.find('\\') != std::string::npos) {
        name.clear();
    }
    return name;
}

// Returns the text from the last dot, lowercased and with the dot included: "Pkg.ZIP" gives
// ".zip". It is empty when there is no dot, or when the last dot comes before the last slash, as
// in "a.b/c".
std::string TzkLoadXmlFile::LowerExtension(const std::string& strName) {
    const size_t slash = strName.find_last_of('/');
    const size_t dot = strName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return XmlLower(strName.substr(dot));
}

bool TzkLoadXmlFile::Load(tinyxml2::XMLDocument& document, const std::string& strPath,
                          TzkProgressCallback pfnProgress, void* pUser, int& nError) {
    m_download.SetCallback(pfnProgress, pUser);
    // The extension test also applies to local paths, so a local ".zip" path is routed to the
    // download path as well.
    if (LowerExtension(UrlFileName(strPath)) == ".zip") {
        return LoadZipXml(strPath, document, nError);
    }
    return LoadLocalXmlConfig(document, strPath);
}

bool TzkLoadXmlFile::LoadLocalXmlConfig(tinyxml2::XMLDocument& document,
                                        const std::string& strPath) {
    // The document is cleared before and after a failure, so a failed load always leaves it empty.
    document.Clear();
    std::string text;
    // A file larger than kMaxXmlFileSize is rejected before any parsing.
    if (!ReadSmallFile(strPath, kMaxXmlFileSize, text) ||
        document.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
        WriteLog("%s error=%s,local=%s", "TZK::CPEER::TzkLoadXmlFile::LoadLocalXmlConfig",
                 "load file failed.", strPath.c_str());
        if (document.Error()) {
            WriteLog("%s error=%s,local=%s", "TZK::CPEER::TzkLoadXmlFile::LoadLocalXmlConfig",
                     document.ErrorStr(), strPath.c_str());
        }
        document.Clear();
        return false;
    }
    return true;
}

// A non-zip URL returns false with nError untouched. The package folder is emptied before the
// download, so members of an earlier package never mix with new ones.
bool TzkLoadXmlFile::LoadConfig(const std::string& strUrl,
                                std::vector<TzkPackageMember>& vecMembers, int& nError) {
    vecMembers.clear();
    const std::string name = UrlFileName(strUrl);
    if (LowerExtension(name) != ".zip") {
        return false;
    }
    const std::string& workFolder = m_workFolder.GetPath();
    if (workFolder.empty() || !m_workFolder.ClearPackageFolder()) {
        WriteLog("%s ,package folder unavailable,Url=%s", "TZK::CPEER::TzkLoadXmlFile::LoadConfig",
                 strUrl.c_str());
        return false;
    }
    // The archive lies beside the package folder, so no member can overwrite it while it is read.
    const std::string archive = workFolder + "/" + name;
    const std::string packageFolder = m_workFolder.GetPackageFolder();
    if (!m_download.DownloadToFile(strUrl, archive)) {
        WriteLog("%s ,URLDownloadToFile is failed,filePath=%s,TempZipFile=%s",
                 "TZK::CPEER::TzkLoadXmlFile::LoadConfig", strUrl.c_str(), archive.c_str());
        nError = kErrorDownload;
        return false;
    }
    std::vector<std::string> names;
    // When unpacking fails, the package folder is emptied again so that no partial member set
    // remains; nError keeps its preset value.
    if (!UncompressFileFolder(archive, packageFolder, names)) {
        WriteLog("%s ,UncompressFileFolder is failed,TempZipFile=%s,TempP2pDir=%s",
                 "TZK::CPEER::TzkLoadXmlFile::LoadConfig", archive.c_str(), packageFolder.c_str());
        m_workFolder.ClearPackageFolder();
        return false;
    }
    // Each member's path is the package folder, a slash, and the member name exactly as the
    // unpacker reported it.
    for (const std::string& member : names) {
        vecMembers.push_back(
            TzkPackageMember{member, std::string(packageFolder).append("/").append(member)});
    }
    return true;
}

bool TzkLoadXmlFile::LoadZipXml(const std::string& strUrl, tinyxml2::XMLDocument& document,
                                int& nError) {
    const std::string name = UrlFileName(strUrl);
    const std::string& workFolder = m_workFolder.GetPath();
    if (LowerExtension(name) != ".zip" || workFolder.empty()) {
        WriteLog("%s ,URLDownloadToFile is failed,filePath=%s,TempZipFile=%s",
                 "TZK::CPEER::TzkLoadXmlFile::LoadZipXml", strUrl.c_str(), name.c_str());
        nError = kErrorDownload;
        return false;
    }
    const std::string archive = workFolder + "/" + name;
    // The XML takes the archive's base name: "Server.zip" becomes "Server.xml" in the work folder.
    // The archive must contain a member of that name.
    const std::string xml = workFolder + "/" + name.substr(0, name.size() - 4) + ".xml";
    if (!m_download.DownloadToFile(strUrl, archive)) {
        WriteLog("%s ,URLDownloadToFile is failed,filePath=%s,TempZipFile=%s",
                 "TZK::CPEER::TzkLoadXmlFile::LoadZipXml", strUrl.c_str(), archive.c_str());
        nError = kErrorDownload;
        return false;
    }
    // A stale XML from an earlier run is removed first, so it is never parsed when the new archive
    // lacks that member.
    std::remove(xml.c_str());
    // An unpacking failure returns false but leaves nError at the caller's preset value; only a
    // parse failure sets 101.
    bool bOk = UncompressFile(archive, workFolder);
    if (!bOk) {
        WriteLog("%s ,UncompressFile is failed,TempZipFile=%s,TempP2pDir=%s",
                 "TZK::CPEER::TzkLoadXmlFile::LoadZipXml", archive.c_str(), workFolder.c_str());
    } else {
        bOk = LoadLocalXmlConfig(document, xml);
        if (!bOk) {
            nError = kErrorXmlLoad;
        }
    }
    // The archive and the XML are removed on every outcome, because the parsed document already
    // holds the content.
    std::remove(archive.c_str());
    std::remove(xml.c_str());
    return bOk;
}

} // namespace CPEER
} // namespace TZK
