#pragma once

#include "torrent/TzkTorrent.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace TZK {
namespace CPEER {

// What the torrent manager shares with every torrent: the table of torrents, the pause flags,
// the run-step intervals and the byte counters. Counters are atomic because the protocol, HTTP
// and status threads update and read them without the table lock.
class TzkTorrentMngBase {
public:
    using TorrentPtr = std::shared_ptr<TzkTorrent>;

    // Where verified bytes came from.
    static constexpr int32_t kChannelPeer = 0;
    static constexpr int32_t kChannelHttp = 1;

    TzkTorrentMngBase() = default;
    virtual ~TzkTorrentMngBase() = default;
    TzkTorrentMngBase(const TzkTorrentMngBase&) = delete;
    TzkTorrentMngBase& operator=(const TzkTorrentMngBase&) = delete;

    // A copy of the table in table order (ordered by file id), taken under the table lock.
    std::vector<TorrentPtr> GetTorrents() const;
    TorrentPtr FindTorrent(const std::string& strFileId) const;

    bool IsPaused() const { return m_bPaused.load(); }
    bool IsPauseSent() const { return m_bPauseSent.load(); }
    bool IsAllDownloaded() const { return m_bAllDownloaded.load(); }

    // Seconds between peer-file updates, alive requests, alive-response checks and hole-punching
    // passes of the run step.
    uint32_t GetUpdatePeerFileInterval() const { return m_nUpdatePeerFileInterval.load(); }
    uint32_t GetAliveInterval() const { return m_nAliveInterval.load(); }
    uint32_t GetAliveResInterval() const { return m_nAliveResInterval.load(); }
    uint32_t GetHoleInterval() const { return m_nHoleInterval.load(); }

    uint64_t GetTotalSize() const { return m_nTotalSize.load(); }
    uint64_t GetDownloadedSize() const { return m_nDownloadedSize.load(); }
    // A new file list: its total size; nothing downloaded, nothing on disk yet.
    void ResetTotals(uint64_t nTotalSize);
    // Adds (or, with a negative amount, takes back) verified bytes; never above the total nor
    // below 0. Reaching the total sets the all-downloaded flag.
    void AddDownloadedTotalSize(int64_t nAmount);
    // The downloaded share, "%.2f%%"; "%0" while there is no total.
    std::string GetProgressText() const;

    // Piece data received over either channel.
    void AddReceivedBytes(uint64_t nAmount);
    // A piece verified, from peers (kChannelPeer) or over HTTP (kChannelHttp).
    void AddVerifiedBytes(uint64_t nAmount, int32_t nChannel);
    // What the side file of an opened file says was verified in earlier runs.
    void AddLoadedBytes(uint64_t nFromPeers, uint64_t nFromHttp);
    // A received piece failed its verification: in block mode of its channel it was counted on
    // arrival, so it is taken back.
    void ReduceDownfailedPieceSize(int32_t nChannel, uint64_t nAmount);
    void AddUploadedBytes(uint64_t nAmount) { m_nUploadedTotal.fetch_add(nAmount); }
    // Sizes of files that existed before the download started.
    void AddBytesOnDisk(uint64_t nAmount) { m_nBytesOnDisk.fetch_add(nAmount); }

    uint64_t GetReceivedBytes() const { return m_nReceived.load(); }
    uint64_t GetPeerVerifiedTotal() const { return m_nPeerVerifiedTotal.load(); }
    uint64_t GetHttpVerifiedTotal() const { return m_nHttpVerifiedTotal.load(); }
    uint64_t GetPeerVerifiedRun() const { return m_nPeerVerifiedRun.load(); }
    uint64_t GetHttpVerifiedRun() const { return m_nHttpVerifiedRun.load(); }
    uint64_t GetUploadedTotal() const { return m_nUploadedTotal.load(); }
    uint64_t GetBytesOnDisk() const { return m_nBytesOnDisk.load(); }
    uint32_t GetFinishedFileCount() const { return m_nFinishedFiles.load(); }
    uint32_t DownFinishTorrentIncrement() { return ++m_nFinishedFiles; }

protected:
    // Nothing downloaded any more (the files are looked for elsewhere).
    void ClearDownloadedSize();

    mutable std::mutex m_tableLock; // the torrent table and the file-creation queue
    std::map<std::string, TorrentPtr> m_torrents;

    std::atomic<bool> m_bPaused{false};
    std::atomic<bool> m_bPauseSent{false};
    std::atomic<bool> m_bAllDownloaded{false};

    std::atomic<uint32_t> m_nUpdatePeerFileInterval{60};
    std::atomic<uint32_t> m_nAliveInterval{20};
    std::atomic<uint32_t> m_nAliveResInterval{10};
    std::atomic<uint32_t> m_nHoleInterval{30};

    std::atomic<uint32_t> m_nFinishedFiles{0};

private:
    static void SubtractClamped(std::atomic<uint64_t>& counter, uint64_t nAmount);

    std::atomic<uint64_t> m_nTotalSize{0};
    std::atomic<uint64_t> m_nDownloadedSize{0};
    std::atomic<uint64_t> m_nReceived{0};
    std::atomic<uint64_t> m_nPeerVerifiedTotal{0};
    std::atomic<uint64_t> m_nHttpVerifiedTotal{0};
    std::atomic<uint64_t> m_nPeerVerifiedRun{0};
    std::atomic<uint64_t> m_nHttpVerifiedRun{0};
    std::atomic<uint64_t> m_nUploadedTotal{0};
    std::atomic<uint64_t> m_nBytesOnDisk{0};
};

} // namespace CPEER
} // namespace TZK
