/*
 * Builds the on-disk names of a download file from its folder and probes which of them already
 * exists.
 */
#include "torrent/TzkLocalFile.h"

#include <filesystem>

namespace TZK {
namespace CPEER {

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& strPath) {
    // The error_code overload does not throw; a path that cannot be examined counts as absent.
    std::error_code error;
    return fs::exists(strPath, error);
}

} // namespace

std::string TzkLocalFile::FinalPath(const std::string& strFolder, const std::string& strFileName) {
    // An empty folder leaves the bare file name, a path relative to the working directory.
    if (strFolder.empty()) {
        return strFileName;
    }
    return (fs::path(strFolder) / strFileName).string();
}

std::string TzkLocalFile::JoinFolder(const std::string& strFolder, const std::string& strRelative) {
    // Returns the folder as given instead of joining an empty path, which would append a trailing
    // separator.
    if (strRelative.empty()) {
        return strFolder;
    }
    return (fs::path(strFolder) / strRelative).string();
}

TzkFileKind TzkLocalFile::Find(const std::string& strFinalPath, bool bInitTorrent) {
    // The finished file is tested first, so it wins over leftover .zk or .zk.unfinish files of the
    // same name.
    if (Exists(strFinalPath)) {
        return FILE_KIND_FINISHED;
    }
    if (Exists(DataPath(strFinalPath))) {
        return FILE_KIND_DOWNLOADING;
    }
    if (Exists(UnfinishPath(strFinalPath))) {
        return FILE_KIND_ALLOCATING;
    }
    return bInitTorrent ? FILE_KIND_NEW : FILE_KIND_NONE;
}

} // namespace CPEER
} // namespace TZK
