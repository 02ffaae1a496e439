/*
 * Holds the torrent table and the byte counters that every torrent shares. The table is only
 * touched under m_tableLock, and readers get copies of its shared pointers. The counters are
 * lock-free. Received bytes, loaded bytes and failed pieces taken back all move the downloaded
 * size through AddDownloadedTotalSize, which keeps it between 0 and the total set by ResetTotals.
 */
#include "torrent/TzkTorrentMngBase.h"

#include "config/TzkLoadConfig.h"

#include <cstdio>

namespace TZK {
namespace CPEER {

// Copying under the lock lets callers walk the torrents while other threads add or remove entries.
std::vector<TzkTorrentMngBase::TorrentPtr> TzkTorrentMngBase::GetTorrents() const {
    std::lock_guard<std::mutex> guard(m_tableLock);
    std::vector<TorrentPtr> torrents;
    torrents.reserve(m_torrents.size());
    for (const auto& entry : m_torrents) {
        torrents.push_back(entry.second);
    }
    return torrents;
}

TzkTorrentMngBase::TorrentPtr TzkTorrentMngBase::FindTorrent(const std::string& strFileId) const {
    std::lock_guard<std::mutex> guard(m_tableLock);
    const auto found = m_torrents.find(strFileId);
    return found != m_torrents.end() ? found->second : nullptr;
}

// Received, verified and upload counters keep their values; only the file-list totals, the bytes
// on disk and the finished-file count start over.
void TzkTorrentMngBase::ResetTotals(uint64_t nTotalSize) {
    m_nTotalSize.store(nTotalSize);
    m_nDownloadedSize.store(0);
    m_nBytesOnDisk.store(0);
    m_nFinishedFiles.store(0);
    m_bAllDownloaded.store(false);
}

void TzkTorrentMngBase::ClearDownloadedSize() {
    m_nDownloadedSize.store(0);
    m_bAllDownloaded.store(false);
}

void TzkTorrentMngBase::AddDownloadedTotalSize(int64_t nAmount) {
    const uint64_t nTotal = m_nTotalSize.load();
    uint64_t nCurrent = m_nDownloadedSize.load();
    uint64_t nNext = 0;
    // On a lost race compare_exchange_weak reloads nCurrent and the clamp is worked out again.
    // Example with a total of 100: at 90, +25 gives 100; at 10, -25 gives 0.
    do {
        if (nAmount < 0) {
            // -(nAmount + 1) + 1 is the magnitude, also for the smallest int64_t.
            const uint64_t nBack = static_cast<uint64_t>(-(nAmount + 1)) + 1;
            nNext = nBack > nCurrent ? 0 : nCurrent - nBack;
        } else {
            const uint64_t nAdd = static_cast<uint64_t>(nAmount);
            nNext = nCurrent >= nTotal || nAdd > nTotal - nCurrent ? nTotal : nCurrent + nAdd;
        }
    } while (!m_nDownloadedSize.compare_exchange_weak(nCurrent, nNext));
    // The flag is only set here and only cleared by ResetTotals and ClearDownloadedSize; with a
    // total of 0 every call lands on 0 and so sets it.
    if (nNext == nTotal) {
        m_bAllDownloaded.store(true);
    }
}

std::string TzkTorrentMngBase::GetProgressText() const {
    const uint64_t nTotal = m_nTotalSize.load();
    if (nTotal == 0) {
        return "%0";
    }
    char text[32];
    // Example: 50 of 200 bytes gives "25.00%".
    std::snprintf(text, sizeof(text), "%.2f%%",
                  static_cast<double>(m_nDownloadedSize.load()) * 100.0 /
                      static_cast<double>(nTotal));
    return text;
}

void TzkTorrentMngBase::AddReceivedBytes(uint64_t nAmount) {
    m_nReceived.fetch_add(nAmount);
    AddDownloadedTotalSize(static_cast<int64_t>(nAmount));
}

void TzkTorrentMngBase::AddVerifiedBytes(uint64_t nAmount, int32_t nChannel) {
    if (nChannel == kChannelHttp) {
        m_nHttpVerifiedTotal.fetch_add(nAmount);
        m_nHttpVerifiedRun.fetch_add(nAmount);
    } else {
        m_nPeerVerifiedTotal.fetch_add(nAmount);
        m_nPeerVerifiedRun.fetch_add(nAmount);
    }
}

// Loaded bytes go to the verified totals but neither to the run counters nor to the received
// count.
void TzkTorrentMngBase::AddLoadedBytes(uint64_t nFromPeers, uint64_t nFromHttp) {
    m_nPeerVerifiedTotal.fetch_add(nFromPeers);
    m_nHttpVerifiedTotal.fetch_add(nFromHttp);
    AddDownloadedTotalSize(static_cast<int64_t>(nFromPeers + nFromHttp));
}

void TzkTorrentMngBase::ReduceDownfailedPieceSize(int32_t nChannel, uint64_t nAmount) {
    const TzkLoadConfig* pConfig = TzkLoadConfig::Instance();
    const bool bCounted = nChannel == kChannelHttp ? pConfig->m_bHttpIsStartBlockDown
                                                   : pConfig->m_bP2pIsStartBlockDown;
    if (!bCounted) {
        return;
    }
    SubtractClamped(m_nReceived, nAmount);
    AddDownloadedTotalSize(-static_cast<int64_t>(nAmount));
}

void TzkTorrentMngBase::SubtractClamped(std::atomic<uint64_t>& counter, uint64_t nAmount) {
    uint64_t nCurrent = counter.load();
    // A failed exchange reloads nCurrent; the result stops at 0, so 5 minus 8 gives 0.
    while (!counter.compare_exchange_weak(nCurrent, nCurrent > nAmount ? nCurrent - nAmount : 0)) {
    }
}

} // namespace CPEER
} // namespace TZK
