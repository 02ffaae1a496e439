/*
 * Tracks one downloading file's pieces against the peers that announce them and hands out piece
 * requests. A peer table sorted by id lines up with the columns of m_Holders, whose rows are
 * pieces. Per-piece arrays hold own presence, request flags and availability counts, while the
 * m_Announced, m_Fresh and m_RequestedSet sets offer pieces to peer and HTTP selection. The Select
 * methods record a request in m_Requests; SetPiece, the Release methods and the Clear sweeps end
 * it and put the piece back on offer. Every public method takes m_Lock, and each Locked helper
 * expects its caller to hold it.
 */
#include "storage/GP2PDownFile.h"

#include "core/TzkRandom.h"
#include "platform/SteadyClock.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

namespace TZK::P2P {

using Lock = std::lock_guard<std::mutex>;

namespace {

// Byte-wise order of two peer ids; the peer table is kept sorted by it, and zero means the same
// peer.
int ComparePeerIds(const CORE::TzkDigest& a, const CORE::TzkDigest& b) {
    return std::memcmp(a.m_digest, b.m_digest, CORE::TzkDigest::kBytes);
}

} // namespace

// Bytes equal to '1' in ownMap mark pieces already on disk; any other byte counts as missing and
// is stored as 0. The piece count starts at the map length, and with no clock given the steady
// platform clock in milliseconds is used.
GP2PDownFile::GP2PDownFile(const CPEER::TzkFileId& fileKey, const CORE::TzkDigest& selfId,
                           const std::vector<uint8_t>& ownMap, Clock clock)
    : m_FileKey(fileKey), m_SelfId(selfId), m_nMapLength(uint32_t(ownMap.size())),
      m_Clock(clock ? std::move(clock) : Clock(&platform::SteadyMilliseconds)),
      m_nPieceCount(ownMap.size()), m_OwnMap(ownMap.size(), 0), m_Requested(ownMap.size(), 0),
      m_Availability(ownMap.size(), 0), m_nLastSweep(m_Clock()) {
    for (uint32_t i = 0; i < m_nMapLength; ++i) {
        if (ownMap[i] == '1') {
            m_OwnMap[i] = '1';
            ++m_nPresent;
        }
    }
    // An empty map counts as complete, since 0 present equals a length of 0.
    m_nComplete = m_nPresent == m_nMapLength ? 1 : 0;
    m_Holders.Reset(m_nMapLength);
    m_Announced.Reset(m_nMapLength);
    m_RequestedSet.Reset(m_nMapLength);
    m_Fresh.Reset(m_nMapLength);
    // Every missing piece starts on offer to HTTP; peer offers wait for announced maps.
    m_Fresh.Fill([this](uint32_t i) { return !IsPresent(i); });
}

// ---- limits and flags -------------------------------------------------------------------------

void GP2PDownFile::SetLimits(uint32_t nMaxPeers, uint32_t nPerPeer, uint32_t nHttp,
                             uint64_t nTimeoutMs, uint64_t nSweepMs) {
    Lock lock(m_Lock);
    m_Limits.m_nMaxPeers = nMaxPeers;
    // A zero per-peer limit would let no peer take a request, so it becomes 1; a zero HTTP limit
    // becomes 2.
    m_Limits.m_nPerPeer = nPerPeer == 0 ? 1 : nPerPeer;
    m_Limits.m_nHttp = nHttp == 0 ? 2 : nHttp;
    m_Limits.m_nTimeoutMs = nTimeoutMs;
    m_Limits.m_nSweepMs = nSweepMs;
    // The per-peer limit may have changed, so every peer's ready flag is recomputed against its
    // open requests.
    for (size_t c = 0; c < m_Peers.size(); ++c) {
        UpdateFlagLocked(c, Entry(c));
    }
}

void GP2PDownFile::SetSweepInterval(uint64_t nMilliseconds) {
    Lock lock(m_Lock);
    m_Limits.m_nSweepMs = nMilliseconds;
}

void GP2PDownFile::SetRequestTimeout(uint64_t nMilliseconds) {
    Lock lock(m_Lock);
    m_Limits.m_nTimeoutMs = nMilliseconds;
}

GP2PDownFile::Limits GP2PDownFile::GetLimits() const {
    Lock lock(m_Lock);
    return m_Limits;
}

void GP2PDownFile::SetPieceCount(uint64_t nCount) {
    Lock lock(m_Lock);
    m_nPieceCount = nCount;
}

uint64_t GP2PDownFile::GetPieceCount() const {
    Lock lock(m_Lock);
    return m_nPieceCount;
}

bool GP2PDownFile::IsComplete() const {
    Lock lock(m_Lock);
    return m_nComplete != 0;
}

uint32_t GP2PDownFile::GetCompleteFlag() const {
    Lock lock(m_Lock);
    return m_nComplete;
}

void GP2PDownFile::SetCompleteFlag(uint32_t nFlag) {
    Lock lock(m_Lock);
    m_nComplete = nFlag;
}

bool GP2PDownFile::IsAwaitingCheck() const {
    Lock lock(m_Lock);
    // Awaiting the final check means flagged complete with check status 0 or 3.
    return m_nComplete == 1 && (m_nCheckStatus == 0 || m_nCheckStatus == 3);
}

uint32_t GP2PDownFile::GetCheckStatus() const {
    Lock lock(m_Lock);
    return m_nCheckStatus;
}

void GP2PDownFile::SetCheckStatus(uint32_t nStatus) {
    Lock lock(m_Lock);
    m_nCheckStatus = nStatus;
}

uint32_t GP2PDownFile::GetPresentCount() const {
    Lock lock(m_Lock);
    return m_nPresent;
}

std::vector<uint8_t> GP2PDownFile::GetPieceMap() const {
    Lock lock(m_Lock);
    return m_OwnMap;
}

bool GP2PDownFile::IsRequested(uint32_t nIndex) const {
    Lock lock(m_Lock);
    return nIndex < m_nMapLength && m_Requested[nIndex] != 0;
}

uint32_t GP2PDownFile::GetOpenHttpRequests() const {
    Lock lock(m_Lock);
    return m_nOpenHttp;
}

uint32_t GP2PDownFile::GetAvailability(uint32_t nIndex) const {
    Lock lock(m_Lock);
    return nIndex < m_nMapLength ? m_Availability[nIndex] : 0;
}

uint64_t GP2PDownFile::GetPeerVisitCount() const {
    Lock lock(m_Lock);
    return m_nPeerVisits;
}

// ---- peer table -------------------------------------------------------------------------------

GP2PDownFile::PeerEntry& GP2PDownFile::Entry(size_t nColumn) const {
    // Every lookup of a peer entry, including those inside searches and sorts, counts toward the
    // visit total that GetPeerVisitCount reports.
    ++m_nPeerVisits;
    return *m_Peers[nColumn];
}

// Binary search for the first column whose id is not below peerId. With ids A, C, E and D sought:
// middle 1 holds C, below D, so low becomes 2; middle 2 holds E, so high becomes 2 and 2 is
// returned, the column where D would be inserted.
size_t GP2PDownFile::LowerBoundLocked(const CORE::TzkDigest& peerId) const {
    size_t nLow = 0;
    size_t nHigh = m_Peers.size();
    while (nLow < nHigh) {
        const size_t nMiddle = nLow + (nHigh - nLow) / 2;
        if (ComparePeerIds(Entry(nMiddle).m_PeerId, peerId) < 0) {
            nLow = nMiddle + 1;
        } else {
            nHigh = nMiddle;
        }
    }
    return nLow;
}

// Returns the column of peerId, or -1 when the lower bound is past the end or holds another id.
int64_t GP2PDownFile::FindPeerLocked(const CORE::TzkDigest& peerId) const {
    const size_t nColumn = LowerBoundLocked(peerId);
    return nColumn < m_Peers.size() && ComparePeerIds(Entry(nColumn).m_PeerId, peerId) == 0
               ? int64_t(nColumn)
               : -1;
}

// A peer is flagged as able to take a request while its open requests stay below the per-peer
// limit; with a limit of 2, a second open request clears the flag.
void GP2PDownFile::UpdateFlagLocked(size_t nColumn, const PeerEntry& entry) {
    m_Holders.SetFlag(uint32_t(nColumn), entry.m_nOpenRequests < m_Limits.m_nPerPeer);
}

// Counts, per peer column, the missing pieces that peer holds by walking each missing row once,
// then stores the counts as each entry's needed total.
void GP2PDownFile::RecountNeededLocked() {
    std::vector<uint32_t> needed(m_Peers.size(), 0);
    for (uint32_t i = 0; i < m_nMapLength; ++i) {
        if (!IsPresent(i)) {
            m_Holders.ForEachInRow(i, [&needed](uint32_t c) { ++needed[c]; });
        }
    }
    for (size_t c = 0; c < m_Peers.size(); ++c) {
        Entry(c).m_nNeeded = needed[c];
    }
}

// The holder column and the peer entry are erased together so that column numbers keep matching
// positions in m_Peers.
void GP2PDownFile::RemoveColumnLocked(size_t nColumn) {
    m_Holders.EraseColumn(uint32_t(nColumn));
    m_Peers.erase(m_Peers.begin() + std::ptrdiff_t(nColumn));
}

bool GP2PDownFile::SetPeerPieceMap(const CORE::TzkDigest& peerId, const uint8_t* pMap,
                                   size_t nLength) {
    // A map whose length differs from the own map is rejected before locking.
    if (nLength != m_nMapLength || (pMap == nullptr && nLength != 0)) {
        return false;
    }
    Lock lock(m_Lock);
    const int64_t nFound = FindPeerLocked(peerId);
    if (nFound < 0) {
        // New peers go in at their sorted position, shifting later columns right, so binary search
        // keeps working.
        const size_t nColumn = LowerBoundLocked(peerId);
        auto pEntry = std::make_unique<PeerEntry>();
        pEntry->m_PeerId = peerId;
        // When the holder column cannot be added, the new entry is dropped and nothing changes.
        if (!m_Holders.InsertColumn(uint32_t(nColumn))) {
            return false;
        }
        m_Peers.insert(m_Peers.begin() + std::ptrdiff_t(nColumn), std::move(pEntry));
        PeerEntry& entry = Entry(nColumn);
        for (uint32_t i = 0; i < m_nMapLength; ++i) {
            if (pMap[i] != '1') {
                continue;
            }
            m_Holders.Assign(i, uint32_t(nColumn), true);
            ++entry.m_nHeld;
            // Only pieces this engine lacks raise availability and the needed count; those not
            // already requested go on offer to peers.
            if (!IsPresent(i)) {
                ++m_Availability[i];
                ++entry.m_nNeeded;
                if (m_Requested[i] == 0) {
                    m_Announced.Insert(i);
                }
            }
        }
        // A peer holding every piece is marked complete; later maps from it return at the check
        // below without being read.
        entry.m_bComplete = entry.m_nHeld == m_nMapLength;
        UpdateFlagLocked(nColumn, entry);
        return true;
    }
    const auto nColumn = uint32_t(nFound);
    PeerEntry& entry = Entry(nColumn);
    if (entry.m_bComplete) {
        return true;
    }
    bool bChanged = false;
    // Stops at the first piece whose bit differs from the stored holder column.
    for (uint32_t i = 0; i < m_nMapLength && !bChanged; ++i) {
        bChanged = (pMap[i] == '1') != m_Holders.Test(i, nColumn);
    }
    if (!bChanged) {
        // Identical maps in a row are counted; TrimPeers keeps peers with higher counts ahead of
        // others.
        ++entry.m_nUnchanged;
        return true;
    }
    entry.m_nUnchanged = 0;
    // Held and needed are recounted from scratch over the whole new map.
    entry.m_nHeld = 0;
    entry.m_nNeeded = 0;
    for (uint32_t i = 0; i < m_nMapLength; ++i) {
        const bool bHolds = pMap[i] == '1';
        const bool bHeld = m_Holders.Test(i, nColumn);
        if (!bHolds) {
            if (bHeld) {
                m_Holders.Assign(i, nColumn, false);
            }
            continue;
        }
        ++entry.m_nHeld;
        // Availability rises only for pieces newly held by this peer, so a repeated bit is not
        // counted twice.
        if (!bHeld) {
            ++m_Availability[i];
            m_Holders.Assign(i, nColumn, true);
        }
        if (!IsPresent(i)) {
            ++entry.m_nNeeded;
            if (m_Requested[i] == 0) {
                m_Announced.Insert(i);
            }
        }
    }
    return true;
}

uint32_t GP2PDownFile::GetPeerHeldCount(const CORE::TzkDigest& peerId) const {
    Lock lock(m_Lock);
    const int64_t nColumn = FindPeerLocked(peerId);
    return nColumn < 0 ? 0 : Entry(size_t(nColumn)).m_nHeld;
}

bool GP2PDownFile::RemovePeer(const CORE::TzkDigest& peerId) {
    Lock lock(m_Lock);
    const int64_t nFound = FindPeerLocked(peerId);
    if (nFound < 0) {
        return false;
    }
    const auto nColumn = uint32_t(nFound);
    // Availability drops for missing pieces this peer held, never below zero, before its column is
    // erased.
    for (uint32_t i = 0; i < m_nMapLength; ++i) {
        if (!IsPresent(i) && m_Availability[i] != 0 && m_Holders.Test(i, nColumn)) {
            --m_Availability[i];
        }
    }
    RemoveColumnLocked(nColumn);
    return true;
}

size_t GP2PDownFile::GetPeerCount() const {
    Lock lock(m_Lock);
    return m_Peers.size();
}

void GP2PDownFile::TrimPeers() {
    Lock lock(m_Lock);
    // Nothing happens while the table fits within the peer limit.
    if (m_Peers.size() <= m_Limits.m_nMaxPeers) {
        return;
    }
    // Most useful first: complete peers, then peers holding something this engine lacks, then
    // peers whose map keeps changing less often.
    std::vector<size_t> order(m_Peers.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        const PeerEntry& x = Entry(a);
        const PeerEntry& y = Entry(b);
        if (x.m_bComplete != y.m_bComplete) {
            return x.m_bComplete;
        }
        if ((x.m_nNeeded == 0) != (y.m_nNeeded == 0)) {
            return x.m_nNeeded != 0;
        }
        return x.m_nUnchanged > y.m_nUnchanged;
    });
    // The least useful are dropped: the tail of that order.
    std::vector<size_t> dropped(order.begin() + std::ptrdiff_t(m_Limits.m_nMaxPeers), order.end());
    // Columns are removed from the highest down, so each erase leaves the smaller column numbers
    // still to be removed in place. With 5 peers and a limit of 3, if the last two in the order
    // are columns 1 and 4, column 4 goes first, then 1.
    std::sort(dropped.rbegin(), dropped.rend());
    for (const size_t nColumn : dropped) {
        RemoveColumnLocked(nColumn);
    }
}

// Ids of up to n peers holding the fewest pieces, in ascending order; the stable sort keeps ties
// in id order.
std::vector<CORE::TzkDigest> GP2PDownFile::GetFewestPiecePeers(size_t n) const {
    Lock lock(m_Lock);
    std::vector<size_t> order(m_Peers.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return Entry(a).m_nHeld < Entry(b).m_nHeld; });
    std::vector<CORE::TzkDigest> peers;
    for (size_t i = 0; i < order.size() && i < n; ++i) {
        peers.push_back(Entry(order[i]).m_PeerId);
    }
    return peers;
}

// ---- selections -------------------------------------------------------------------------------

GP2PSelection GP2PDownFile::AnswerLocked(int32_t nStatus) const {
    GP2PSelection answer;
    answer.m_FileKey = m_FileKey;
    answer.m_nStatus = nStatus;
    return answer;
}

GP2PSelection GP2PDownFile::RecordRequestLocked(uint32_t nIndex, int64_t nColumn, uint64_t nNow) {
    // Process-wide, so that a queue shared by every file can tell requests apart.
    static std::atomic<uint64_t> s_nLastRequestId{0};
    GP2PSelection answer = AnswerLocked(P2PSELECT_REQUESTED);
    answer.m_nPieceIndex = int32_t(nIndex);
    answer.m_nRequestId = s_nLastRequestId.fetch_add(1) + 1;
    // A column of -1 means an HTTP request: it counts against the HTTP limit and is recorded under
    // this engine's own id.
    if (nColumn >= 0) {
        PeerEntry& entry = Entry(size_t(nColumn));
        ++entry.m_nOpenRequests;
        UpdateFlagLocked(size_t(nColumn), entry);
        answer.m_PeerId = entry.m_PeerId;
        // Failures this peer had on the piece, counted by ReleasePeerRequest, travel with the
        // answer.
        const auto failures = entry.m_Failures.find(nIndex);
        answer.m_nFailCount = failures == entry.m_Failures.end() ? 0 : failures->second;
    } else {
        ++m_nOpenHttp;
        answer.m_PeerId = m_SelfId;
    }
    // The piece leaves the peer and HTTP offer sets and joins the requested set until it arrives,
    // is released or is withdrawn.
    m_Requested[nIndex] = 1;
    m_RequestedSet.Insert(nIndex);
    m_Announced.Erase(nIndex);
    m_Fresh.Erase(nIndex);
    GP2PPieceRequest& request = m_Requests[nIndex];
    // The timeout sweep measures from this grace time, not from the moment of the request.
    request.m_nGraceTime = nNow + kGraceMs;
    request.m_PeerId = answer.m_PeerId;
    request.m_nPieceIndex = nIndex;
    request.m_nRequestId = answer.m_nRequestId;
    return answer;
}

// Picks a random announced piece and a random ready holder of it. The generator is seeded from the
// current time and one draw r serves both: with 7 announced pieces and r = 23, position 2 is
// taken, and with 3 ready holders, the holder at 23 % 3 = 2.
GP2PSelection GP2PDownFile::SelectFromAnnounced() {
    Lock lock(m_Lock);
    if (m_Announced.IsEmpty()) {
        return AnswerLocked(P2PSELECT_NOTHING);
    }
    const uint64_t nNow = Now();
    const uint32_t r = CORE::TzkRandom(uint32_t(nNow)).Next();
    const uint32_t nIndex = m_Announced.Nth(r % m_Announced.Size());
    // Pieces at or past the piece count, which can be set below the map length, are not requested.
    if (nIndex >= m_nPieceCount) {
        return AnswerLocked(P2PSELECT_NO_SOURCE);
    }
    const uint32_t nSources = m_Holders.CountFlagged(nIndex, UINT32_MAX);
    if (nSources == 0) {
        return AnswerLocked(P2PSELECT_NOTHING);
    }
    return RecordRequestLocked(nIndex, m_Holders.FindFlagged(nIndex, r % nSources), nNow);
}

GP2PSelection GP2PDownFile::SelectMostAvailable() {
    Lock lock(m_Lock);
    // Without a peer able to take a request the scan below could only end in "nothing".
    if (!m_Holders.AnyFlagged() && m_nPieceCount >= m_nMapLength) {
        return AnswerLocked(P2PSELECT_NOTHING);
    }
    const size_t nPeers = m_Peers.size();
    int64_t nBest = -1;
    uint32_t nBestAvailability = 0;
    // Scans missing, unrequested pieces for the highest availability, keeping the first seen on
    // ties.
    for (uint32_t i = 0; i < m_nMapLength; ++i) {
        if (IsPresent(i) || m_Requested[i] != 0) {
            continue;
        }
        if (nBestAvailability == 0 || m_Availability[i] > nBestAvailability) {
            nBest = i;
            nBestAvailability = m_Availability[i];
        }
        // No piece can have more holders than there are peers, so reaching that count ends the
        // scan.
        if (nBestAvailability == nPeers) {
            break;
        }
    }
    if (nBestAvailability == 0) {
        return AnswerLocked(P2PSELECT_NOTHING);
    }
    if (uint64_t(nBest) >= m_nPieceCount) {
        return AnswerLocked(P2PSELECT_NO_SOURCE);
    }
    const auto nIndex = uint32_t(nBest);
    const uint32_t nSources = m_Holders.CountFlagged(nIndex, nBestAvailability);
    if (nSources == 0) {
        return AnswerLocked(P2PSELECT_NOTHING);
    }
    const uint64_t nNow = Now();
    const uint32_t r = CORE::TzkRandom(uint32_t(nNow)).Next();
    return RecordRequestLocked(nIndex, m_Holders.FindFlagged(nIndex, r % nSources), nNow);
}

GP2PSelection GP2PDownFile::SelectRarest() {
    Lock lock(m_Lock);
    // Without a peer able to take a request the scan below could only end in "no source".
    if (!m_Holders.AnyFlagged() && m_nPieceCount >= m_nMapLength) {
        return AnswerLocked(P2PSELECT_NO_SOURCE);
    }
    int64_t nBest = -1;
    uint32_t nBestAvailability = 0;
    for (uint32_t i = 0; i < m_nMapLength; ++i) {
        if (IsPresent(i) || m_Requested[i] != 0) {
            continue;
        }
        // Lowest availability wins; while the best seen is still 0, the next candidate replaces
        // it.
        if (nBestAvailability == 0 || m_Availability[i] < nBestAvailability) {
            nBest = i;
            nBestAvailability = m_Availability[i];
        }
        // One holder is the fewest a held piece can have, so the scan stops there.
        if (nBestAvailability == 1) {
            break;
        }
    }
    if (nBest < 0 || uint64_t(nBest) >= m_nPieceCount) {
        return AnswerLocked(P2PSELECT_NO_SOURCE);
    }
    // The first ready holder of the piece gets the request.
    const int64_t nColumn = m_Holders.FindFlagged(uint32_t(nBest), 0);
    if (nColumn < 0) {
        return AnswerLocked(P2PSELECT_NO_SOURCE);
    }
    return RecordRequestLocked(uint32_t(nBest), nColumn, Now());
}

GP2PSelection GP2PDownFile::SelectForHttp() {
    Lock lock(m_Lock);
    // No HTTP request is made while the open HTTP count is at the limit.
    if (m_nOpenHttp >= m_Limits.m_nHttp) {
        return AnswerLocked(P2PSELECT_NOTHING);
    }
    // When the piece count matches the map, candidates are the pieces on offer to HTTP; otherwise
    // they are the pieces within the count not yet present. With a count of 10 and 4 present there
    // are 6, so a position from 0 to 5 is drawn.
    const uint64_t nCandidates = m_nPieceCount == m_nMapLength ? m_Fresh.Size()
                                 : m_nPieceCount > m_nPresent  ? m_nPieceCount - m_nPresent
                                                               : 0;
    if (nCandidates < 1) {
        return AnswerLocked(P2PSELECT_NOTHING);
    }
    const uint64_t nNow = Now();
    // In-order mode always takes the first piece on offer.
    const uint64_t nPosition =
        m_bHttpInOrder ? 0 : CORE::TzkRandom(uint32_t(nNow)).Next() % nCandidates;
    // A position past the offer set, possible when the count is below the map length, yields
    // nothing: with 6 candidates and 3 on offer, position 4 ends here.
    if (nPosition >= m_Fresh.Size()) {
        return AnswerLocked(P2PSELECT_NOTHING);
    }
    const uint32_t nIndex = m_Fresh.Nth(uint32_t(nPosition));
    if (nIndex >= m_nPieceCount) {
        return AnswerLocked(P2PSELECT_NO_SOURCE);
    }
    m_nLastHttpPiece = nIndex;
    m_nLastHttpTime = nNow;
    return RecordRequestLocked(nIndex, -1, nNow);
}

void GP2PDownFile::SetHttpInOrder(bool bInOrder) {
    Lock lock(m_Lock);
    m_bHttpInOrder = bInOrder;
}

// ---- request bookkeeping ----------------------------------------------------------------------

void GP2PDownFile::EndRequestLocked(uint32_t nIndex) {
    // Ends the open request on nIndex in the counters only; callers erase the map entry
    // afterwards, since the request is found through it.
    const auto it = m_Requests.find(nIndex);
    if (it == m_Requests.end()) {
        return;
    }
    // The holder is looked up by id, so a peer removed since the request was made has nothing to
    // decrement; the own id stands for HTTP.
    const int64_t nColumn = FindPeerLocked(it->second.m_PeerId);
    if (nColumn >= 0) {
        PeerEntry& entry = Entry(size_t(nColumn));
        if (entry.m_nOpenRequests != 0) {
            --entry.m_nOpenRequests;
        }
        UpdateFlagLocked(size_t(nColumn), entry);
    } else if (ComparePeerIds(it->second.m_PeerId, m_SelfId) == 0 && m_nOpenHttp != 0) {
        --m_nOpenHttp;
    }
}

// Marks a piece as arrived: its holders need one piece fewer, and any request on it ends, whoever
// answered.
void GP2PDownFile::SetPiece(uint32_t nIndex) {
    Lock lock(m_Lock);
    if (nIndex >= m_nMapLength) {
        return;
    }
    if (!IsPresent(nIndex)) {
        m_OwnMap[nIndex] = '1';
        ++m_nPresent;
        // The complete flag follows the count, so the last arriving piece sets it to 1.
        m_nComplete = m_nPresent == m_nMapLength ? 1 : 0;
        m_Holders.ForEachInRow(nIndex, [this](uint32_t c) {
            PeerEntry& entry = Entry(c);
            entry.m_nNeeded -= entry.m_nNeeded != 0 ? 1 : 0;
        });
    }
    m_Requested[nIndex] = 0;
    EndRequestLocked(nIndex);
    m_Requests.erase(nIndex);
    // A late answer to a withdrawn request is back in the offer sets: take it out again.
    m_RequestedSet.Erase(nIndex);
    m_Announced.Erase(nIndex);
    m_Fresh.Erase(nIndex);
}

// Pieces given here go back to missing and are offered again; indices out of range or already
// missing are skipped.
void GP2PDownFile::ForgetPieces(const std::vector<uint32_t>& indices) {
    Lock lock(m_Lock);
    bool bForgot = false;
    for (const uint32_t nIndex : indices) {
        if (nIndex >= m_nMapLength || !IsPresent(nIndex)) {
            continue;
        }
        m_OwnMap[nIndex] = 0;
        --m_nPresent;
        bForgot = true;
        ReleasePieceLocked(nIndex);
    }
    // Forgetting leaves the file incomplete, and holders now need those pieces again, hence the
    // full recount.
    if (bForgot) {
        m_nComplete = 0;
        RecountNeededLocked();
    }
}

// Ends any request on the piece and, if it is still missing, offers it again to peers and HTTP.
void GP2PDownFile::ReleasePieceLocked(uint32_t nIndex) {
    m_Requested[nIndex] = 0;
    EndRequestLocked(nIndex);
    m_Requests.erase(nIndex);
    m_RequestedSet.Erase(nIndex);
    if (!IsPresent(nIndex)) {
        m_Announced.Insert(nIndex);
        m_Fresh.Insert(nIndex);
    }
}

// Request id 0 matches whatever is open; any other id must be the one recorded for the piece, so a
// release for a request already replaced is ignored.
bool GP2PDownFile::IsOpenRequestLocked(uint32_t nIndex, uint64_t nRequestId) const {
    if (nRequestId == 0) {
        return true;
    }
    const auto found = m_Requests.find(nIndex);
    return found != m_Requests.end() && found->second.m_nRequestId == nRequestId;
}

void GP2PDownFile::ReleasePiece(uint32_t nIndex, uint64_t nRequestId) {
    Lock lock(m_Lock);
    if (nIndex < m_nMapLength && IsOpenRequestLocked(nIndex, nRequestId)) {
        ReleasePieceLocked(nIndex);
    }
}

// Counts a failure against the peer for this piece before releasing it; RecordRequestLocked
// reports that count with the next request of the piece to this peer.
void GP2PDownFile::ReleasePeerRequest(const CORE::TzkDigest& peerId, uint32_t nIndex,
                                      uint64_t nRequestId) {
    Lock lock(m_Lock);
    if (nIndex >= m_nMapLength || !IsOpenRequestLocked(nIndex, nRequestId)) {
        return;
    }
    const int64_t nColumn = FindPeerLocked(peerId);
    if (nColumn >= 0) {
        ++Entry(size_t(nColumn)).m_Failures[nIndex];
    }
    ReleasePieceLocked(nIndex);
}

// The request is copied out before EndRequestLocked, and the map entry is erased last because
// EndRequestLocked finds the request through it.
void GP2PDownFile::WithdrawLocked(std::map<uint32_t, GP2PPieceRequest>::iterator it,
                                  std::vector<GP2PPieceRequest>& withdrawn) {
    const uint32_t nIndex = it->first;
    m_Requested[nIndex] = 0;
    withdrawn.push_back(it->second);
    EndRequestLocked(nIndex);
    m_RequestedSet.Erase(nIndex);
    if (!IsPresent(nIndex)) {
        m_Announced.Insert(nIndex);
        m_Fresh.Insert(nIndex);
    }
    m_Requests.erase(it);
}

std::vector<GP2PPieceRequest> GP2PDownFile::ClearTimeOutReqPiece() {
    Lock lock(m_Lock);
    std::vector<GP2PPieceRequest> withdrawn;
    const uint64_t nNow = Now();
    // Sweeps run at most once per sweep interval: with the last sweep at 5000 and an interval of
    // 1000, calls before 6000 return nothing.
    if (nNow < m_nLastSweep + m_Limits.m_nSweepMs) {
        return withdrawn;
    }
    m_nLastSweep = nNow;
    for (auto it = m_Requests.begin(); it != m_Requests.end();) {
        // The next position is taken first because withdrawing erases the current one.
        const auto next = std::next(it);
        // A request is withdrawn once more than the timeout has passed since its grace time.
        if (it->second.m_nGraceTime + m_Limits.m_nTimeoutMs < nNow) {
            WithdrawLocked(it, withdrawn);
        }
        it = next;
    }
    return withdrawn;
}

std::vector<GP2PPieceRequest> GP2PDownFile::ClearAllReqPieces() {
    Lock lock(m_Lock);
    std::vector<GP2PPieceRequest> withdrawn;
    // Withdraws every open request and restarts the sweep interval.
    m_nLastSweep = Now();
    while (!m_Requests.empty()) {
        WithdrawLocked(m_Requests.begin(), withdrawn);
    }
    return withdrawn;
}

std::vector<GP2PPieceRequest> GP2PDownFile::ClearPeerReqPieces(const CORE::TzkDigest& peerId) {
    Lock lock(m_Lock);
    std::vector<GP2PPieceRequest> withdrawn;
    // Withdraws the requests recorded under peerId; passing the own id takes the HTTP requests.
    for (auto it = m_Requests.begin(); it != m_Requests.end();) {
        const auto next = std::next(it);
        if (ComparePeerIds(it->second.m_PeerId, peerId) == 0) {
            WithdrawLocked(it, withdrawn);
        }
        it = next;
    }
    return withdrawn;
}

// ---- own map ----------------------------------------------------------------------------------

bool GP2PDownFile::ReloadPieceMap(const std::vector<uint8_t>& map) {
    // A length mismatch leaves everything unchanged.
    if (map.size() != m_nMapLength) {
        return false;
    }
    Lock lock(m_Lock);
    m_nPresent = 0;
    for (uint32_t i = 0; i < m_nMapLength; ++i) {
        // Missing pieces lose their request and go back on offer; present ones are taken off
        // offer.
        m_OwnMap[i] = map[i] == '1' ? '1' : 0;
        m_Requested[i] = 0;
        if (IsPresent(i)) {
            ++m_nPresent;
            m_Announced.Erase(i);
            m_Fresh.Erase(i);
        } else {
            EndRequestLocked(i);
            m_Requests.erase(i);
            m_RequestedSet.Erase(i);
            m_Announced.Insert(i);
            m_Fresh.Insert(i);
        }
    }
    RecountNeededLocked();
    // The complete flag is left at 0 whatever the new count.
    m_nComplete = 0;
    return true;
}

void GP2PDownFile::ClearPieceState() {
    Lock lock(m_Lock);
    // Requests are ended before the map is cleared, so the per-peer and HTTP counters drop back.
    for (const auto& request : m_Requests) {
        EndRequestLocked(request.first);
    }
    m_Requests.clear();
    std::fill(m_OwnMap.begin(), m_OwnMap.end(), uint8_t(0));
    std::fill(m_Requested.begin(), m_Requested.end(), uint8_t(0));
    m_nPresent = 0;
    m_nComplete = 0;
    // Everything is missing again: offer every piece to HTTP and the held ones to peers.
    m_RequestedSet.Reset(m_nMapLength);
    m_Fresh.Fill([](uint32_t) { return true; });
    m_Announced.Fill([this](uint32_t i) { return m_Holders.AnyInRow(i); });
    RecountNeededLocked();
}

} // namespace TZK::P2P
