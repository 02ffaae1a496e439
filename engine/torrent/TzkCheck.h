#pragma once

#include "config/TzkFileDescription.h"
#include "config/TzkFileId.h"
#include "storage/GP2PDownFile.h"
#include "storage/GP2PDownFileMng.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TZK {
namespace CPEER {

class TzkTorrent;
class TzkTorrent_Manager;
class TzkTrackerLink;

// The final whole-file check of complete download files, run by the session's check thread:
// the MD5 of the data file against the file id, the final name on success, and on failure the
// repair of the bad pieces, which are downloaded again, at most five times per torrent. The
// torrent's new state is posted to the torrent (PostCheckVerdict) for the run thread to apply.
class TzkCheck {
public:
    // Lets the block-mode plug-in forget a piece the check cleared.
    using PieceDropFn = std::function<void(const TzkFileId& key, uint32_t nPieceIndex)>;

    static constexpr uint32_t kMaxFailedChecks = 5;
    // Check status of a download record.
    static constexpr uint32_t kNotChecked = 0;
    static constexpr uint32_t kChecking = 1;
    static constexpr uint32_t kVerified = 2;
    static constexpr uint32_t kCheckFailed = 3;

    explicit TzkCheck(TzkTorrent_Manager* pManager) : m_pManager(pManager) {}
    virtual ~TzkCheck() = default;
    TzkCheck(const TzkCheck&) = delete;
    TzkCheck& operator=(const TzkCheck&) = delete;

    // These are set before the check thread starts.
    void SetPieceDropper(PieceDropFn pfnDrop) { m_pfnDropPiece = std::move(pfnDrop); }
    void SetTrackerLink(TzkTrackerLink* pTracker) { m_pTracker = pTracker; }

    // True when a file waits for its check (the run step then wakes the check thread): its
    // record is complete, not checked or checked without success, and its data file has its
    // download name. A record whose torrent is gone or failed for good never waits.
    virtual bool HasFileToCheck() const;
    // One pass over the waiting files; true when files still wait afterwards.
    virtual bool Check();
    // Any thread: checks and repairs under way end within a stretch or a piece, leaving their
    // files complete and unchecked for the next run; later passes check nothing.
    void Cancel() { m_bCancel.store(true); }
    // The check of one file.
    void CheckMD5(const TzkFileDescription& file, TZK::P2P::GP2PDownFile& record);

    // Failed checks of a torrent so far.
    uint32_t GetFailedCheckCount(const std::string& strFileId) const;

private:
    using TorrentPtr = std::shared_ptr<TzkTorrent>;

    std::vector<TZK::P2P::GP2PDownFileMng::DownFilePtr> WaitingRecords() const;
    bool IsWaiting(const TZK::P2P::GP2PDownFile& record) const;
    void Passed(const TorrentPtr& pTorrent, TZK::P2P::GP2PDownFile& record);
    void Repair(const TorrentPtr& pTorrent, TZK::P2P::GP2PDownFile& record, uint32_t nFailed);
    void GiveUp(const TorrentPtr& pTorrent, TZK::P2P::GP2PDownFile& record);
    // A check or repair that Cancel ended: the record waits for the next run's check.
    void Abandon(TZK::P2P::GP2PDownFile& record, const std::string& strFileName);
    // The torrent's failed-check count; a torrent made anew under the same id starts at 0.
    uint32_t FailedChecks(const TorrentPtr& pTorrent) const;
    void SetFailedChecks(const TorrentPtr& pTorrent, uint32_t nCount);

    TzkTorrent_Manager* m_pManager;
    std::atomic<bool> m_bCancel{false};
    PieceDropFn m_pfnDropPiece;
    TzkTrackerLink* m_pTracker = nullptr;

    struct FailureCount {
        std::weak_ptr<TzkTorrent> m_pTorrent;
        uint32_t m_nCount = 0;
    };
    mutable std::mutex m_lock; // the failed-check counts
    std::map<std::string, FailureCount> m_failedChecks;
};

} // namespace CPEER
} // namespace TZK
