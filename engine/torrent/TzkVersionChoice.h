#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace TZK {
namespace CPEER {

// The questions the version decision may put to the user.
enum class TzkVersionPrompt {
    Mismatch,   // the local version is gone from the server: its data is replaced (OK only)
    NewVersion, // a newer version is available: discard the local data for it? (Yes/No)
};

// What is known when the server configuration has been read.
struct TzkVersionFacts {
    bool bHasDownloadDir = false; // a download folder is set and exists
    std::string strLocal;         // the version the host reported ("" on a first start)
    std::string strServer;        // the server's newest version
    bool bLocalKnown = false;     // the server lists the local version
    bool bLocalDiffers = false;   // the local version is not the server's newest
};

// What the decision does along the way, supplied by the torrent manager.
struct TzkVersionActions {
    // Loads the torrents of the local version over what is on disk.
    std::function<bool(const std::string& strVersion)> loadLocalFiles;
    // Total sizes of the local and the server's version.
    std::function<bool(uint64_t& nOldSize, uint64_t& nNewSize)> loadListSizes;
    // Verified bytes of the local version found on disk.
    std::function<uint64_t()> downloadedSize;
    // Shows a prompt; true for Yes (or OK).
    std::function<bool(TzkVersionPrompt prompt)> ask;
};

struct TzkVersionDecision {
    bool bNewVersion = false; // the local data is replaced by the chosen version's
    bool bInitFiles = false;  // the torrents of the chosen version are still to be loaded
    std::string strVersion;   // the chosen version
};

// Which version of the download is fetched, given what the host downloaded before and what the
// server offers. A local version that is still listed keeps its data unless the user accepts a
// newer one, which is offered only when it grew by more than what is downloaded already.
// False when the local files cannot be loaded or the version sizes cannot be read.
bool ChooseVersion(const TzkVersionFacts& facts, const TzkVersionActions& actions,
                   TzkVersionDecision& decision);

} // namespace CPEER
} // namespace TZK
