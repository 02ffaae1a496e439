#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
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

// What a torrent shows of itself: its name, its state and the figures of its file. The state and
// the figures are single values that several threads write and read; they are atomic so that no
// reader sees half of a 64-bit figure.
class TzkTorrent_Status {
public:
    virtual ~TzkTorrent_Status() = default;

    int32_t GetState() const { return m_nState.load(); }
    void SetState(int32_t nState) { m_nState.store(nState); }

    std::string GetName() const;
    void SetName(const std::string& strName);
    // The text of the last failure of the file (creation or loading), empty while none.
    std::string GetErrorText() const;
    void SetErrorText(const std::string& strText);

    void SetFileInfo(uint64_t nFileSize, uint32_t nPieceCount);
    uint64_t GetFileSize() const { return m_nFileSize.load(); }
    uint32_t GetPieceCount() const { return m_nPieceCount.load(); }

    // How much of the data file is pre-allocated.
    void SetAllocatedLength(uint64_t nLength) { m_nAllocatedLength.store(nLength); }
    uint64_t GetAllocatedLength() const { return m_nAllocatedLength.load(); }

    // Verified bytes found in an existing file, by source.
    void AddDownloadBytes(uint64_t nFromPeers, uint64_t nFromHttp);
    uint64_t GetVerifiedBytes() const { return m_nVerifiedBytes.load(); }
    uint64_t GetPeerBytes() const { return m_nPeerBytes.load(); }
    uint64_t GetHttpBytes() const { return m_nHttpBytes.load(); }

    // Forgets what was counted for the file (it is downloaded again, or elsewhere).
    void ResetFigures();

private:
    mutable std::mutex m_textLock;
    std::string m_strName;
    std::string m_strErrorText;
    std::atomic<uint64_t> m_nFileSize{0};
    std::atomic<uint32_t> m_nPieceCount{0};
    std::atomic<uint64_t> m_nAllocatedLength{0};
    std::atomic<uint64_t> m_nVerifiedBytes{0};
    std::atomic<uint64_t> m_nPeerBytes{0};
    std::atomic<uint64_t> m_nHttpBytes{0};
    std::atomic<int32_t> m_nState{TORRENT_NAT_CHECK};
};

} // namespace CPEER
} // namespace TZK
