#pragma once

#include "core/TzkDigest.h"
#include "net/messages/TzkNetAddress.h"

#include <atomic>
#include <cstdint>
#include <map>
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
    TORRENT_CONNECT_TRACKER = 16,
    TORRENT_CONNECTING_TRACKER = 17,
    TORRENT_TRACKER_CONNECTED = 18,
    TORRENT_TRACKER_FAILED = 19,
    TORRENT_REGISTER = 21,
    TORRENT_REGISTERING = 22,
    TORRENT_REGISTER_FAILED = 23,
    TORRENT_REQUEST_PEERS = 25,
    TORRENT_WAIT_PEERS = 26,
    TORRENT_REQUEST_PEERS_FAILED = 27,
    TORRENT_PEER_HOLES = 28,
    TORRENT_DOWNLOADING = 29,
    TORRENT_DOWNLOADED = 30,
    TORRENT_CHECKING = 31,
    TORRENT_VERIFIED = 32,
    TORRENT_CHECK_FAILED = 33,
};

// The text the monitor shows for a state; "无效状态" for a number without a name.
const char* GetTorrentStateName(int32_t nState);
// How the host sees a state.
bool IsCreationFailedState(int32_t nState); // 4, 7, 8, 9, 10
bool IsDownloadedState(int32_t nState);     // 31, 32

// Why a request to a source ended without its piece, or how it was answered.
enum TzkSourceOutcome : int32_t {
    OUTCOME_BAD_DATA = 0,     // failed its check or could not be stored
    OUTCOME_INVALID = 1,      // answered MSG_INVALID or MSG_REEUEST_OVERFLOW
    OUTCOME_PAUSED = 2,       // withdrawn: this engine, the torrent or the peer paused
    OUTCOME_TIMEOUT = 3,      // withdrawn: no answer in time
    OUTCOME_CONN_LOST = 4,    // withdrawn: the connection to the peer was lost
    OUTCOME_ALREADY_HAVE = 5, // the piece was already present
};

// One source of pieces (a peer, or the HTTP pseudo-source) as the monitor shows it.
struct TzkSourceRecord {
    TZK::CORE::TzkDigest m_PeerId;
    TZK::NETWORK::TzkNetAddress m_Address;
    std::string m_strFirstSeen; // local time, "%04d-%02d-%02d %02d:%02d:%02d"
    uint16_t m_nConnectState = 0;
    uint32_t m_nRequests = 0;
    uint32_t m_nHeldPieces = 0;
    uint32_t m_nPeersRequests = 0;
    uint64_t m_nBytesReceived = 0;
    uint32_t m_nPiecesReceived = 0;
    uint32_t m_nAnswers = 0;
    uint64_t m_nLastRequestTime = 0; // steady seconds
    std::map<int32_t, uint32_t> m_Outcomes;
};

// Answers this engine gave a peer it serves.
enum TzkServeAnswer : uint16_t {
    SERVE_OK = 0,
    SERVE_INVALID = 1,
    SERVE_OVERFLOW = 2,
};

// One peer this engine uploads to.
struct TzkServingRecord {
    TZK::NETWORK::TzkNetAddress m_Address;
    uint64_t m_nBytesServed = 0;
    uint32_t m_nRequestsServed = 0;
    uint32_t m_nRequestsReceived = 0;
    uint16_t m_nLastAnswer = SERVE_OK;
    std::string m_strFirstSeen;
};

// What a torrent shows of itself: its name, its state, its sources and the peers it serves, and
// the figures of its file. The tables and texts are guarded by the status lock; the state and
// the plain figures are atomics that several threads write and read without it, so that no
// reader sees half of a 64-bit figure.
class TzkTorrent_Status {
public:
    virtual ~TzkTorrent_Status() = default;

    // The address under which HTTP requests and answers are counted.
    static const TZK::NETWORK::TzkNetAddress& HttpSource();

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
    // A piece stored and verified: channel 1 is HTTP, anything else peers.
    void AddVerifiedBytes(const TZK::NETWORK::TzkNetAddress& source, uint64_t nLength,
                          uint32_t nChannel);
    // Verified bytes that were lost before they reached the disk (never below 0).
    void TakeBackVerifiedBytes(uint64_t nLength);
    uint64_t GetVerifiedBytes() const { return m_nVerifiedBytes.load(); }
    uint64_t GetPeerBytes() const { return m_nPeerBytes.load(); }
    uint64_t GetHttpBytes() const { return m_nHttpBytes.load(); }

    // Percent of the file verified; 0 while the file size is 0.
    float GetProgress() const { return m_fProgress.load(); }
    // "%.2f%%" of the progress; "0%" until something was verified of a file with a size.
    std::string GetProgressText() const;
    // "%.2f%%" of the file's bytes that came from peers; "0%" while none did.
    std::string GetPeerShareText() const;
    // "%.2f%%" of the file pre-allocated; empty for a file of size 0.
    std::string GetAllocationText() const;

    // A piece served to a peer.
    void AddUploadBytes(const TZK::NETWORK::TzkNetAddress& peer, uint64_t nLength);
    uint64_t GetUploadedBytes() const { return m_nUploadedBytes.load(); }
    // "%.2f%%" of the uploaded bytes over the verified bytes.
    std::string GetUploadRatioText() const;
    // A peer asked for a piece to be served.
    void RecordServed(const TZK::NETWORK::TzkNetAddress& peer);
    void RecordServeAnswer(const TZK::NETWORK::TzkNetAddress& peer, uint16_t nCode);
    bool HasServing(const TZK::NETWORK::TzkNetAddress& peer, TzkServingRecord& record) const;
    size_t GetServingCount() const;

    // A peer becomes a source; an existing record stays as it is.
    void AddSource(const TZK::CORE::TzkDigest& peerId, const TZK::NETWORK::TzkNetAddress& address);
    // A request sent to a source; the HTTP pseudo-source's record is made on its first request.
    void RecordRequest(const TZK::NETWORK::TzkNetAddress& source, uint32_t nPieceIndex, bool bHttp);
    void RecordOutcome(const TZK::NETWORK::TzkNetAddress& source, int32_t nCode);
    void SetSourceHeldCount(const TZK::NETWORK::TzkNetAddress& source, uint32_t nCount);
    void SetSourceState(const TZK::NETWORK::TzkNetAddress& source, uint16_t nState);
    // A peers request sent to a source.
    void CountPeersRequest(const TZK::NETWORK::TzkNetAddress& source);
    bool HasSource(const TZK::NETWORK::TzkNetAddress& source, TzkSourceRecord& record) const;
    // Sources connected (state 5 or 11) and the HTTP pseudo-source once it was asked.
    uint32_t GetCountedSources() const;
    size_t GetSourceCount() const;

    // Peers requests sent to trackers.
    void CountTrackerPeersRequest() { m_nTrackerPeersRequests.fetch_add(1); }
    uint32_t GetTrackerPeersRequests() const { return m_nTrackerPeersRequests.load(); }

    // Bytes per second as last refreshed.
    void SetSpeeds(uint32_t nTotal, uint32_t nPeers, uint32_t nHttp, uint32_t nNetwork);
    uint32_t GetTotalSpeed() const { return m_nTotalSpeed.load(); }
    uint32_t GetPeerSpeed() const { return m_nPeerSpeed.load(); }
    uint32_t GetHttpSpeed() const { return m_nHttpSpeed.load(); }
    uint32_t GetNetworkSpeed() const { return m_nNetworkSpeed.load(); }

    // Forgets what was counted for the file (it is downloaded again, or elsewhere); the sources
    // stay with their counters cleared.
    void ResetFigures();
    // Forgets every source.
    void ClearSources();

private:
    // Recomputes progress and texts from the verified bytes; under the status lock.
    void UpdateProgressLocked();
    void UpdateUploadRatioLocked();
    TzkSourceRecord* FindSourceLocked(const TZK::NETWORK::TzkNetAddress& source);
    TzkServingRecord& ServingLocked(const TZK::NETWORK::TzkNetAddress& peer);

    mutable std::mutex m_lock; // tables and texts
    std::string m_strName;
    std::string m_strErrorText;
    std::string m_strProgressText{"0%"};
    std::string m_strPeerShareText{"0%"};
    std::string m_strUploadRatioText{"0%"};
    std::map<TZK::NETWORK::TzkNetAddress, TzkSourceRecord> m_sources;
    std::map<TZK::NETWORK::TzkNetAddress, TzkServingRecord> m_serving;

    std::atomic<uint64_t> m_nFileSize{0};
    std::atomic<uint32_t> m_nPieceCount{0};
    std::atomic<uint64_t> m_nAllocatedLength{0};
    std::atomic<uint64_t> m_nVerifiedBytes{0};
    std::atomic<uint64_t> m_nPeerBytes{0};
    std::atomic<uint64_t> m_nHttpBytes{0};
    std::atomic<uint64_t> m_nUploadedBytes{0};
    std::atomic<float> m_fProgress{0.0f};
    std::atomic<uint32_t> m_nTrackerPeersRequests{0};
    std::atomic<uint32_t> m_nTotalSpeed{0};
    std::atomic<uint32_t> m_nPeerSpeed{0};
    std::atomic<uint32_t> m_nHttpSpeed{0};
    std::atomic<uint32_t> m_nNetworkSpeed{0};
    std::atomic<int32_t> m_nState{TORRENT_NAT_CHECK};
};

} // namespace CPEER
} // namespace TZK
