#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace TZK {
namespace CPEER {

// Torrent state numbers; the host status poll and the monitor read them.
enum TzkTorrentState : int32_t {
    TORRENT_WAIT_START = 0,
    TORRENT_FILE_QUEUED = 2,
    TORRENT_FILE_CREATING = 3,
    TORRENT_CREATE_FAILED = 4,
    TORRENT_WAIT_LOAD = 5,
    TORRENT_LOADING = 6,
    TORRENT_LOAD_FAILED = 7,
    TORRENT_PATH_ERROR = 8,
    TORRENT_NO_DISK_SPACE = 9,
    TORRENT_OTHER_ERROR = 10,
    TORRENT_PAUSED = 11,
    TORRENT_HTTP_DOWNLOAD = 12,
    TORRENT_NAT_CHECK = 14,
    TORRENT_DOWNLOADED = 31,
    TORRENT_VERIFIED = 32,
    TORRENT_CHECK_FAILED = 33,
};

// What a torrent shows of itself: its name, its state and the figures of the status poll.
class TzkTorrent_Status {
public:
    virtual ~TzkTorrent_Status() = default;

    int32_t GetState() const { return m_nState.load(); }
    void SetState(int32_t nState) { m_nState.store(nState); }

    const std::string& GetName() const { return m_strName; }
    void SetName(const std::string& strName) { m_strName = strName; }

private:
    std::string m_strName;
    std::atomic<int32_t> m_nState{TORRENT_NAT_CHECK};
};

} // namespace CPEER
} // namespace TZK
