/*
 * Manages one temporary work folder per object, made on demand with mkdtemp under the private
 * "P2P.tmp" folder. It hands out the "TorrentConfig" package subfolder, can empty or delete that
 * subfolder, and removes the whole tree when the object is destroyed.
 */
#include "config/TzkWorkFolder.h"

#include "core/TzkLog.h"
#include "platform/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace TZK {
namespace CPEER {

namespace {

constexpr const char* kPackageFolderName = "TorrentConfig";

// remove_all never follows symbolic links: a link planted inside is removed, not its target.
void RemoveTree(const std::string& strPath) {
    std::error_code error;
    std::filesystem::remove_all(strPath, error);
    if (error) {
        TZK::CORE::WriteLog("%s,remove failed,Path=%s,Error=%s", "TZK::CPEER::TzkWorkFolder",
                            strPath.c_str(), error.message().c_str());
    }
}

} // namespace

TzkWorkFolder::~TzkWorkFolder() {
    Remove();
}

// The folder is created on the first call and cached. After a failure the path stays empty, so the
// next call tries again.
const std::string& TzkWorkFolder::GetPath() {
    if (!m_strPath.empty()) {
        return m_strPath;
    }
    const std::string base = platform::PrivateTempFolder("P2P.tmp");
    if (base.empty()) {
        TZK::CORE::WriteLog("%s,private temporary folder unavailable,errno=%d",
                            "TZK::CPEER::TzkWorkFolder", errno);
        return m_strPath;
    }
    std::string pattern = base + "/engine-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp replaces the XXXXXX in place and creates the folder with mode 0700. That is why the
    // pattern is copied into a writable, NUL-terminated buffer.
    if (mkdtemp(buffer.data()) == nullptr) {
        TZK::CORE::WriteLog("%s,mkdtemp failed,Path=%s,errno=%d", "TZK::CPEER::TzkWorkFolder",
                            pattern.c_str(), errno);
        return m_strPath;
    }
    m_strPath = buffer.data();
    return m_strPath;
}

std::string TzkWorkFolder::GetPackageFolder() {
    const std::string& path = GetPath();
    return path.empty() ? std::string() : path + "/" + kPackageFolderName;
}

bool TzkWorkFolder::ClearPackageFolder() {
    const std::string folder = GetPackageFolder();
    if (folder.empty()) {
        return false;
    }
    RemoveTree(folder);
    // Removing first and then recreating the folder leaves it empty even when an earlier run left
    // files behind.
    return platform::EnsurePrivateFolder(folder);
}

void TzkWorkFolder::RemovePackageFolder() {
    // Uses m_strPath directly rather than GetPath, so it never creates a work folder only to
    // remove from it.
    if (!m_strPath.empty()) {
        RemoveTree(m_strPath + "/" + kPackageFolderName);
    }
}

void TzkWorkFolder::Remove() {
    if (!m_strPath.empty()) {
        RemoveTree(m_strPath);
        m_strPath.clear();
    }
}

} // namespace CPEER
} // namespace TZK
