#pragma once

#include <string>

namespace TZK {
namespace CPEER {

// Where configuration packages are downloaded and unpacked: a folder of its own under the
// user's private "P2P.tmp" (mode 0700, owner checked), created on first use and removed with
// everything in it when the object goes away. Two engines of the same user never share it.
class TzkWorkFolder {
public:
    TzkWorkFolder() = default;
    ~TzkWorkFolder();
    TzkWorkFolder(const TzkWorkFolder&) = delete;
    TzkWorkFolder& operator=(const TzkWorkFolder&) = delete;

    // The folder itself (downloaded archives, single-XML packages); empty when it cannot be made.
    const std::string& GetPath();
    // Its subfolder "TorrentConfig", where packages are unpacked; emptied by ClearPackageFolder.
    std::string GetPackageFolder();
    // Makes the package folder exist and empty; false when it cannot.
    bool ClearPackageFolder();
    // Removes the package folder with its contents (nothing when it does not exist).
    void RemovePackageFolder();
    // Removes the whole folder; the next GetPath makes a new one.
    void Remove();

private:
    std::string m_strPath;
};

} // namespace CPEER
} // namespace TZK
