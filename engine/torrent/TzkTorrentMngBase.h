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

// What the torrent manager shares with every torrent: the table of torrents, the pause flags and
// the byte counters. Counters are atomic because the protocol, HTTP and status threads update
// and read them without the table lock.
class TzkTorrentMngBase {
public:
    using TorrentPtr = std::shared_ptr<TzkTorrent>;

    virtual ~TzkTorrentMngBase() = default;

    // A copy of the table in table order (ordered by file id), taken under the table lock.
    std::vector<TorrentPtr> GetTorrents() const;
    TorrentPtr FindTorrent(const std::string& strFileId) const;

    bool IsPaused() const { return m_bPaused.load(); }
    bool IsPauseSent() const { return m_bPauseSent.load(); }
    bool IsAllDownloaded() const { return m_bAllDownloaded.load(); }

    uint64_t GetTotalSize() const { return m_nTotalSize.load(); }
    uint64_t GetDownloadedSize() const { return m_nDownloadedSize.load(); }
    // Adds (or, with a negative amount, takes back) verified bytes; never above the total.
    void AddDownloadedTotalSize(int64_t nAmount);
    std::string GetProgressText() const;

    uint64_t GetReceivedBytes() const { return m_nReceived.load(); }
    uint64_t GetPeerVerifiedTotal() const { return m_nPeerVerifiedTotal.load(); }
    uint64_t GetHttpVerifiedTotal() const { return m_nHttpVerifiedTotal.load(); }
    uint64_t GetUploadedTotal() const { return m_nUploadedTotal.load(); }
    uint32_t DownFinishTorrentIncrement() { return ++m_nFinishedFiles; }

protected:
    mutable std::mutex m_tableLock; // the torrent table and the file-creation queue
    std::map<std::string, TorrentPtr> m_torrents;

    std::atomic<bool> m_bPaused{false};
    std::atomic<bool> m_bPauseSent{false};
    std::atomic<bool> m_bAllDownloaded{false};

    std::atomic<uint32_t> m_nFinishedFiles{0};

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
