#include "torrent/TzkTorrentMngBase.h"

#include <algorithm>
#include <cstdio>

namespace TZK {
namespace CPEER {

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

void TzkTorrentMngBase::AddDownloadedTotalSize(int64_t nAmount) {
    const uint64_t nTotal = m_nTotalSize.load();
    uint64_t nCurrent = m_nDownloadedSize.load();
    uint64_t nNext = 0;
    do {
        if (nAmount < 0) {
            const uint64_t nBack = static_cast<uint64_t>(-(nAmount + 1)) + 1;
            nNext = nBack > nCurrent ? 0 : nCurrent - nBack;
        } else {
            const uint64_t nAdd = static_cast<uint64_t>(nAmount);
            nNext = nAdd > nTotal - std::min(nCurrent, nTotal) ? nTotal : nCurrent + nAdd;
        }
    } while (!m_nDownloadedSize.compare_exchange_weak(nCurrent, nNext));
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
    std::snprintf(text, sizeof(text), "%.2f%%",
                  static_cast<double>(m_nDownloadedSize.load()) * 100.0 /
                      static_cast<double>(nTotal));
    return text;
}

} // namespace CPEER
} // namespace TZK
