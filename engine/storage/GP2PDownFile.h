#pragma once

#include "config/TzkFileId.h"
#include "core/TzkDigest.h"
#include "storage/GP2PHolderMatrix.h"
#include "storage/GP2PIndexSet.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace TZK::P2P {

// Answer codes of the four selections.
enum GP2PSelectStatus : int32_t {
    P2PSELECT_REQUESTED = 0, // a request was recorded for the piece and source given
    P2PSELECT_NO_SOURCE = 1, // nothing in range, or no source for the chosen piece
    P2PSELECT_NOTHING = 2,   // nothing to request now
};

// What a selection answers: the source (this engine's own id for HTTP), the piece, and how often
// that source already failed to deliver it.
struct GP2PSelection {
    CORE::TzkDigest m_PeerId;
    CPEER::TzkFileId m_FileKey;
    int32_t m_nStatus = P2PSELECT_NOTHING;
    int32_t m_nPieceIndex = -1;
    uint32_t m_nFailCount = 0;
    uint64_t m_nRequestId = 0; // of the recorded request; unique in the process, never 0
};

// One open request: the source asked and when the request stops being young (sent + 30 s).
struct GP2PPieceRequest {
    uint64_t m_nGraceTime = 0; // steady milliseconds
    CORE::TzkDigest m_PeerId;
    uint32_t m_nPieceIndex = 0;
    uint64_t m_nRequestId = 0;
};

// The download record of one file: which pieces this engine has and has asked for, from whom,
// which pieces each known peer holds and how widely each piece is held. The torrent asks it for
// the next piece and source; the piece handlers tell it what arrived or failed and hand it the
// peers' piece maps. Every operation holds the record's lock for its whole duration; answers
// are copies.
//
// Cost of a selection with N pieces and P peers: the announced and fresh sets draw a piece in
// O(log N); availability counts are kept incrementally, so the two scanning selections read N
// counts; the source is found from the piece's row of the holder matrix (P/64 words) and only
// the chosen peer's entry is read. No selection reads any other peer's entry or map.
class GP2PDownFile {
public:
    using Clock = std::function<uint64_t()>; // steady milliseconds

    static constexpr uint64_t kGraceMs = 30000;

    // Limits and their defaults (configuration: MaxSavePeerNum, MaxReqPieceNumForSinPeerP2P,
    // MaxReqPieceNumForSinPeerHTTP, ReqPieceTimeout, ClearReqPieceTime). No operation would
    // consult a limit over all sources (MaxReqPieceNumForAlLPeers): it is not kept.
    struct Limits {
        uint32_t m_nMaxPeers = 50;
        uint32_t m_nPerPeer = 1;
        uint32_t m_nHttp = 2;
        uint64_t m_nTimeoutMs = 120000;
        uint64_t m_nSweepMs = 60000;
    };

    // N = ownMap.size(); bytes '1' are present pieces. The clock defaults to the steady clock.
    GP2PDownFile(const CPEER::TzkFileId& fileKey, const CORE::TzkDigest& selfId,
                 const std::vector<uint8_t>& ownMap, Clock clock = Clock());
    GP2PDownFile(const GP2PDownFile&) = delete;
    GP2PDownFile& operator=(const GP2PDownFile&) = delete;

    // Per-peer and HTTP limits of 0 mean 1 and 2.
    void SetLimits(uint32_t nMaxPeers, uint32_t nPerPeer, uint32_t nHttp, uint64_t nTimeoutMs,
                   uint64_t nSweepMs);
    void SetSweepInterval(uint64_t nMilliseconds);
    void SetRequestTimeout(uint64_t nMilliseconds);
    Limits GetLimits() const;

    const CPEER::TzkFileId& GetFileKey() const { return m_FileKey; }
    const CORE::TzkDigest& GetSelfId() const { return m_SelfId; }
    uint32_t GetPieceMapLength() const { return m_nMapLength; }
    // The piece count the torrent copied from its file (N at creation).
    void SetPieceCount(uint64_t nCount);
    uint64_t GetPieceCount() const;

    // True while the complete flag is set (1: every piece present; 2: the final check passed).
    bool IsComplete() const;
    uint32_t GetCompleteFlag() const;
    void SetCompleteFlag(uint32_t nFlag);
    // 0 not checked, 1 being checked, 2 verified, 3 check failed.
    uint32_t GetCheckStatus() const;
    // Every piece present (complete flag 1) and checked never or without success (0 or 3).
    bool IsAwaitingCheck() const;
    void SetCheckStatus(uint32_t nStatus);
    uint32_t GetPresentCount() const;
    std::vector<uint8_t> GetPieceMap() const;

    // A peer's piece map of N bytes; false for another length.
    bool SetPeerPieceMap(const CORE::TzkDigest& peerId, const uint8_t* pMap, size_t nLength);
    uint32_t GetPeerHeldCount(const CORE::TzkDigest& peerId) const;
    bool RemovePeer(const CORE::TzkDigest& peerId);
    size_t GetPeerCount() const;
    uint32_t GetAvailability(uint32_t nIndex) const;

    GP2PSelection SelectFromAnnounced();
    GP2PSelection SelectMostAvailable();
    GP2PSelection SelectRarest();
    // A random absent piece, or the lowest one when SetHttpInOrder(true): with no peers to
    // share with, pieces in file order let each file be hashed while it is still downloading.
    GP2PSelection SelectForHttp();
    void SetHttpInOrder(bool bInOrder);

    // The piece was stored and verified.
    void SetPiece(uint32_t nIndex);
    // Pieces taken for stored that never reached the disk: they are missing again.
    void ForgetPieces(const std::vector<uint32_t>& indices);
    // The request for the piece ended without the piece; it becomes selectable again. With a
    // request id (not 0), only that request ends: the answer of a request withdrawn meanwhile
    // changes nothing, so that it does not free the piece's newer request.
    void ReleasePiece(uint32_t nIndex, uint64_t nRequestId = 0);
    // As ReleasePiece, counting a failed answer of the peer for that piece.
    void ReleasePeerRequest(const CORE::TzkDigest& peerId, uint32_t nIndex,
                            uint64_t nRequestId = 0);

    // Withdraws the requests that ran out (at most once per sweep interval).
    std::vector<GP2PPieceRequest> ClearTimeOutReqPiece();
    std::vector<GP2PPieceRequest> ClearAllReqPieces();
    std::vector<GP2PPieceRequest> ClearPeerReqPieces(const CORE::TzkDigest& peerId);
    bool IsRequested(uint32_t nIndex) const;
    uint32_t GetOpenHttpRequests() const;

    // The own map after the final check repaired the file; false for a map of another length.
    bool ReloadPieceMap(const std::vector<uint8_t>& map);
    // Forgets every piece and request: the file is downloaded again from scratch.
    void ClearPieceState();

    // Drops peers beyond the kept-peer limit, the least useful first.
    void TrimPeers();
    // Up to n peer ids, fewest held pieces first.
    std::vector<CORE::TzkDigest> GetFewestPiecePeers(size_t n) const;

    // How many peer entries the operations have read since creation: lets a test see that a
    // selection reads one entry, not every peer.
    uint64_t GetPeerVisitCount() const;

private:
    struct PeerEntry {
        CORE::TzkDigest m_PeerId;
        uint32_t m_nOpenRequests = 0;
        uint32_t m_nUnchanged = 0; // consecutive maps equal to the stored one
        uint32_t m_nHeld = 0;
        uint32_t m_nNeeded = 0;   // pieces it holds that this engine lacks
        bool m_bComplete = false; // its first map held every piece; never updated again
        std::map<uint32_t, uint32_t> m_Failures;
    };

    uint64_t Now() const { return m_Clock(); }
    bool IsPresent(uint32_t nIndex) const { return m_OwnMap[nIndex] == '1'; }
    PeerEntry& Entry(size_t nColumn) const;
    // The peer's column (table position), or -1.
    int64_t FindPeerLocked(const CORE::TzkDigest& peerId) const;
    size_t LowerBoundLocked(const CORE::TzkDigest& peerId) const;
    void UpdateFlagLocked(size_t nColumn, const PeerEntry& entry);
    void RecountNeededLocked();
    void RemoveColumnLocked(size_t nColumn);

    GP2PSelection AnswerLocked(int32_t nStatus) const;
    GP2PSelection RecordRequestLocked(uint32_t nIndex, int64_t nColumn, uint64_t nNow);
    void EndRequestLocked(uint32_t nIndex);
    void ReleasePieceLocked(uint32_t nIndex);
    // Whether the piece's open request is the one given (any request when nRequestId is 0).
    bool IsOpenRequestLocked(uint32_t nIndex, uint64_t nRequestId) const;
    void WithdrawLocked(std::map<uint32_t, GP2PPieceRequest>::iterator it,
                        std::vector<GP2PPieceRequest>& withdrawn);

    const CPEER::TzkFileId m_FileKey;
    const CORE::TzkDigest m_SelfId;
    const uint32_t m_nMapLength;
    Clock m_Clock;

    mutable std::mutex m_Lock;
    uint64_t m_nPieceCount;
    std::vector<uint8_t> m_OwnMap;
    std::vector<uint8_t> m_Requested;
    std::vector<uint32_t> m_Availability;
    uint32_t m_nPresent = 0;
    uint32_t m_nComplete = 0;
    uint32_t m_nCheckStatus = 0;
    std::vector<std::unique_ptr<PeerEntry>> m_Peers; // peer-table order: by peer id bytes
    GP2PHolderMatrix m_Holders;                      // flags: open requests below the limit
    Limits m_Limits;
    uint64_t m_nLastSweep;
    std::map<uint32_t, GP2PPieceRequest> m_Requests;
    GP2PIndexSet m_Announced; // absent, unrequested, offered to the first selection
    GP2PIndexSet m_Fresh;     // absent and unrequested
    GP2PIndexSet m_RequestedSet;
    uint64_t m_nLastHttpTime = 0;
    int64_t m_nLastHttpPiece = -1;
    uint32_t m_nOpenHttp = 0;
    bool m_bHttpInOrder = false;
    mutable uint64_t m_nPeerVisits = 0;
};

} // namespace TZK::P2P
