#pragma once

#include <cstdint>
#include <string>

namespace TZK {
namespace CPEER {

// What a download folder already holds of one file whose final path is P.
enum TzkFileKind : int32_t {
    FILE_KIND_NONE = -1,       // nothing found and new files are not to be created
    FILE_KIND_NEW = 0,         // nothing found
    FILE_KIND_ALLOCATING = 1,  // P.zk.unfinish: pre-allocation was interrupted
    FILE_KIND_DOWNLOADING = 2, // P.zk
    FILE_KIND_FINISHED = 3,    // P
};

// The on-disk names of one file of the download.
struct TzkLocalFile {
    // P: the folder joined with the file name.
    static std::string FinalPath(const std::string& strFolder, const std::string& strFileName);
    static std::string DataPath(const std::string& strFinalPath) { return strFinalPath + ".zk"; }
    static std::string UnfinishPath(const std::string& strFinalPath) {
        return strFinalPath + ".zk.unfinish";
    }
    static std::string InfoPath(const std::string& strFinalPath) { return strFinalPath + ".zk.info"; }
    // The folder of a torrent: the download folder joined with its relative folder.
    static std::string JoinFolder(const std::string& strFolder, const std::string& strRelative);

    // The kind of what lies at P, the finished file first; FILE_KIND_NEW when nothing does and
    // bInitTorrent is set, FILE_KIND_NONE otherwise.
    static TzkFileKind Find(const std::string& strFinalPath, bool bInitTorrent);
};

} // namespace CPEER
} // namespace TZK
