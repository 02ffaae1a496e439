/*
 * Decides which download version to use from what the host and the server report. Along the way it
 * calls the manager's actions to load local torrents, read version sizes and ask the user, then
 * fills in the decision. Local files are loaded before the sizes are compared, and any false
 * return leaves `decision` untouched.
 */
#include "torrent/TzkVersionChoice.h"

#include "core/TzkLog.h"

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

constexpr const char* kMethod = "TZK::CPEER::TzkTorrent_Manager::IsUseNewVersion";

TzkVersionDecision Take(bool bNewVersion, bool bInitFiles, const std::string& strVersion) {
    TzkVersionDecision decision;
    decision.bNewVersion = bNewVersion;
    decision.bInitFiles = bInitFiles;
    decision.strVersion = strVersion;
    return decision;
}

} // namespace

bool ChooseVersion(const TzkVersionFacts& facts, const TzkVersionActions& actions,
                   TzkVersionDecision& decision) {
    // With no download folder or no earlier version, start on the server's version; bNewVersion
    // stays false because there is no local data to replace.
    if (!facts.bHasDownloadDir || facts.strLocal.empty()) {
        decision = Take(false, true, facts.strServer);
        return true;
    }
    if (!facts.bLocalKnown) {
        // The answer to the Mismatch prompt is ignored: the replacement happens either way.
        actions.ask(TzkVersionPrompt::Mismatch);
        decision = Take(true, true, facts.strServer);
        WriteLog("%s ,Reset download file, OldVersionId(%s) is not exist,NewVersionId=%s", kMethod,
                 facts.strLocal.c_str(), facts.strServer.c_str());
        return true;
    }
    if (!actions.loadLocalFiles(facts.strLocal)) {
        WriteLog("%s InitTorrentFile Failed", kMethod);
        return false;
    }
    if (!facts.bLocalDiffers) {
        decision = Take(false, false, facts.strServer);
        return true;
    }
    uint64_t nOldSize = 0;
    uint64_t nNewSize = 0;
    if (!actions.loadListSizes(nOldSize, nNewSize)) {
        return false;
    }
    // The newer version is worth a question only when fetching it costs more than was fetched.
    if (nNewSize > nOldSize && nNewSize - nOldSize > actions.downloadedSize()) {
        const bool bTakeNew = actions.ask(TzkVersionPrompt::NewVersion);
        decision = bTakeNew ? Take(true, true, facts.strServer) : Take(false, false, facts.strLocal);
        WriteLog("%s ,Reset download file, OldVersionId=%s,NewVersionId=%s", kMethod,
                 facts.strLocal.c_str(), facts.strServer.c_str());
        return true;
    }
    decision = Take(false, false, facts.strLocal);
    return true;
}

} // namespace CPEER
} // namespace TZK
