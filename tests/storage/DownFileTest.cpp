/*
 * Tests how the download record chooses pieces. A Record wraps GP2PDownFile with a clock the test
 * controls. ReferenceRecord restates the selection rules over plain maps, and random scenarios
 * compare the two step by step. Draw computes, from the clock, the random number the record is
 * expected to use, so a random choice can be predicted exactly. Further tests cover peer trimming,
 * per-peer and HTTP request limits, time-outs, peer removal, fail counts, map length checks,
 * completion and the order of peers by held count.
 */
#include "core/TzkRandom.h"
#include "storage/GP2PDownFile.h"

#include "StorageFixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>

using namespace storagetest;
using namespace TZK::P2P;
using TZK::CORE::TzkDigest;

namespace {

// Own id of the engine; selections served over HTTP report it as their peer instead of a real
// peer.
const TzkDigest kSelf = PeerId(0xEE, 0xEE);

// A record whose clock the test moves.
struct Record {
    // The record reads this through the lambda below, so changing it moves the record's time.
    // Tests that make repeated random selections advance it between calls, since Draw depends only
    // on this value.
    uint64_t now = 1000000;
    std::unique_ptr<GP2PDownFile> file;

    // The clock lambda captures this, so a Record must stay where it was built and must not be
    // copied or moved.
    explicit Record(const std::string& own) {
        file = std::make_unique<GP2PDownFile>(
            TZK::CPEER::TzkFileId("0123456789abcdef0123456789abcdef"), kSelf, Map(own),
            [this] { return now; });
    }
    // Lets tests call the record's methods as record->SelectRarest() and so on.
    GP2PDownFile* operator->() { return file.get(); }
    // The ASSERT inside returns only from this helper, so a refused map ends just the Peer call,
    // not the test.
    void Peer(uint8_t id, const std::string& map) {
        const std::vector<uint8_t> bytes = Map(map);
        ASSERT_TRUE(file->SetPeerPieceMap(PeerId(id), bytes.data(), bytes.size()));
    }
};

// Seeds TzkRandom with the low 32 bits of the clock and takes its first output. The reference
// reduces this value modulo a set size, so it matches the record only when both see the same now.
uint32_t Draw(uint64_t now) {
    return TZK::CORE::TzkRandom(uint32_t(now)).Next();
}

// The selection rules written out plainly over the peers' own maps: what the record must answer.
class ReferenceRecord {
public:
    // Mirrors GP2PSelection. Status 0 means a request was made; 2 means nothing to select; Rarest
    // answers 1 when no piece or no source is found.
    struct Answer {
        int32_t status;
        int32_t piece;
        int peer; // -1 for HTTP or none
    };

    // Every piece missing here starts in m_fresh, the HTTP candidates. No piece is requested and
    // every availability count starts at zero.
    ReferenceRecord(const std::string& own, uint32_t perPeer)
        : m_own(Map(own)), m_requested(own.size(), false), m_availability(own.size(), 0),
          m_perPeer(perPeer) {
        for (uint32_t i = 0; i < m_own.size(); ++i) {
            if (!Present(i)) {
                m_fresh.insert(i);
            }
        }
    }

    // Only pieces missing here raise availability. Those not yet requested join m_announced. The
    // random test adds each id once, so no old map is ever subtracted.
    void AddPeer(int id, const std::string& map) {
        m_peers[id].map = Map(map);
        for (uint32_t i = 0; i < m_own.size(); ++i) {
            if (map[i] == '1' && !Present(i)) {
                ++m_availability[i];
                if (!m_requested[i]) {
                    m_announced.insert(i);
                }
            }
        }
    }

    // One draw r picks both the piece and its source. Example: with 3 announced pieces and r = 7,
    // 7 % 3 = 1 picks the second lowest piece; with two free holders, 7 % 2 = 1 picks the higher
    // id. If that piece has no free holder, the answer is nothing and no other piece is tried.
    Answer FromAnnounced(uint64_t now) {
        if (m_announced.empty()) {
            return {2, -1, -1};
        }
        const uint32_t r = Draw(now);
        const uint32_t piece = Nth(m_announced, r % m_announced.size());
        std::vector<int> sources = Sources(piece, UINT32_MAX);
        if (sources.empty()) {
            return {2, -1, -1};
        }
        return Request(piece, sources[r % sources.size()]);
    }

    // Scans pieces in ascending order; the first missing, unrequested piece is taken even at
    // availability 0. It is then replaced only by a strictly higher count, so ties keep the lowest
    // index. Example: own "....", peers "1.1.", "..11", "..1." give counts 1,0,3,1, so piece 2
    // wins and the scan stops.
    Answer MostAvailable(uint64_t now) {
        int64_t best = -1;
        uint32_t bestAvailability = 0;
        for (uint32_t i = 0; i < m_own.size(); ++i) {
            if (Present(i) || m_requested[i]) {
                continue;
            }
            if (bestAvailability == 0 || m_availability[i] > bestAvailability) {
                best = i;
                bestAvailability = m_availability[i];
            }
            // A piece held by every peer cannot be beaten, so the scan ends there.
            if (bestAvailability == m_peers.size()) {
                break;
            }
        }
        if (bestAvailability == 0) {
            return {2, -1, -1};
        }
        std::vector<int> sources = Sources(uint32_t(best), bestAvailability);
        if (sources.empty()) {
            return {2, -1, -1};
        }
        return Request(uint32_t(best), sources[Draw(now) % sources.size()]);
    }

    // While the best count is 0, each later piece replaces it; afterwards only a strictly lower
    // count does. The source is the lowest-id holder with a free slot. Example: own "1...", peers
    // 3 ".11." and 6 ".111" give counts 2,2,1 for pieces 1 to 3, so piece 3 comes from peer 6.
    Answer Rarest() {
        int64_t best = -1;
        uint32_t bestAvailability = 0;
        for (uint32_t i = 0; i < m_own.size(); ++i) {
            if (Present(i) || m_requested[i]) {
                continue;
            }
            if (bestAvailability == 0 || m_availability[i] < bestAvailability) {
                best = i;
                bestAvailability = m_availability[i];
            }
            if (bestAvailability == 1) {
                break;
            }
        }
        // Unlike the other selections, Rarest answers 1 rather than 2 when no piece qualifies.
        if (best < 0) {
            return {1, -1, -1};
        }
        std::vector<int> sources = Sources(uint32_t(best), 1);
        if (sources.empty()) {
            return {1, -1, -1};
        }
        return Request(uint32_t(best), sources[0]);
    }

    // At most two HTTP requests may be open; the piece is drawn from m_fresh and recorded with
    // peer -1.
    Answer Http(uint64_t now) {
        if (m_openHttp >= 2 || m_fresh.empty()) {
            return {2, -1, -1};
        }
        return Request(Nth(m_fresh, Draw(now) % m_fresh.size()), -1);
    }

    // Storing a piece ends its open request, freeing the source's slot, but leaves availability
    // counts unchanged.
    void SetPiece(uint32_t i) {
        if (!Present(i)) {
            m_own[i] = '1';
        }
        End(i);
        m_announced.erase(i);
        m_fresh.erase(i);
    }

    // The piece returns to m_announced whether or not a peer holds it, so FromAnnounced may later
    // draw it and answer nothing.
    void Release(uint32_t i) {
        End(i);
        if (!Present(i)) {
            m_announced.insert(i);
            m_fresh.insert(i);
        }
    }

private:
    // Open counts the requests assigned to this peer; Sources skips the peer once it reaches
    // m_perPeer.
    struct Peer {
        std::vector<uint8_t> map;
        uint32_t open = 0;
    };

    bool Present(uint32_t i) const { return m_own[i] == '1'; }
    // n must be below the set's size; the result is the n-th smallest element.
    static uint32_t Nth(const std::set<uint32_t>& set, size_t n) {
        auto it = set.begin();
        std::advance(it, n);
        return *it;
    }
    // Holders are listed in ascending peer id, up to limit, skipping peers without a free slot.
    std::vector<int> Sources(uint32_t piece, uint32_t limit) const {
        std::vector<int> sources;
        for (const auto& [id, peer] : m_peers) {
            if (sources.size() < limit && peer.map[piece] == '1' && peer.open < m_perPeer) {
                sources.push_back(id);
            }
        }
        return sources;
    }
    // Records the source so End can return the slot; peer -1 counts as an open HTTP request.
    Answer Request(uint32_t piece, int peer) {
        m_requested[piece] = true;
        m_announced.erase(piece);
        m_fresh.erase(piece);
        m_source[piece] = peer;
        if (peer < 0) {
            ++m_openHttp;
        } else {
            ++m_peers[peer].open;
        }
        return {0, int32_t(piece), peer};
    }
    // Releasing a piece that has no recorded source only clears its flag.
    void End(uint32_t i) {
        m_requested[i] = false;
        const auto it = m_source.find(i);
        if (it == m_source.end()) {
            return;
        }
        if (it->second < 0) {
            --m_openHttp;
        } else {
            --m_peers[it->second].open;
        }
        m_source.erase(it);
    }

    // Holds '1' for each piece present here; Present compares against that character.
    std::vector<uint8_t> m_own;
    std::vector<bool> m_requested;
    // Holders per missing piece, counted when peers are added; storing a piece never lowers it.
    std::vector<uint32_t> m_availability;
    std::map<int, Peer> m_peers;
    std::set<uint32_t> m_announced;
    std::set<uint32_t> m_fresh;
    // Piece to peer id, or -1 for HTTP, for each open request.
    std::map<uint32_t, int> m_source;
    uint32_t m_openHttp = 0;
    uint32_t m_perPeer;
};

// The reference keeps no fail counts, so every request it expects must report zero. The peer is
// compared only for status 0; -1 maps to kSelf.
void ExpectSame(const GP2PSelection& got, const ReferenceRecord::Answer& want,
                const std::string& context) {
    EXPECT_EQ(got.m_nStatus, want.status) << context;
    EXPECT_EQ(got.m_nPieceIndex, want.piece) << context;
    if (want.status == 0) {
        const TzkDigest expected = want.peer < 0 ? kSelf : PeerId(uint8_t(want.peer));
        EXPECT_EQ(got.m_PeerId, expected) << context;
        EXPECT_EQ(got.m_nFailCount, 0u) << context;
    }
}

} // namespace

// Hand-picked tables whose answer does not depend on the random draw.
TEST(DownFile, SelectionsFollowTheRulesOnHandPickedTables) {
    // A peer of -1 means the expected peer is not checked directly.
    struct Case {
        const char* name;
        const char* own;
        std::vector<std::pair<uint8_t, const char*>> peers;
        int op; // 0 announced, 1 most available, 2 rarest, 3 HTTP
        int32_t status;
        int32_t piece;
        int peer;
    };
    const Case cases[] = {
        {"announced: only piece 2 is held by a peer",
         "1...",
         {{5, "..1."}, {9, "1.1."}},
         0,
         0,
         -1,
         -1},
        {"announced: nothing announced", "11..", {{5, "11.."}}, 0, 2, -1, -1},
        {"most available: piece held by all three",
         "....",
         {{1, "1.1."}, {2, "..11"}, {3, "..1."}},
         1,
         0,
         2,
         -1},
        {"most available: no peer holds a missing piece", "1...", {{1, "1..."}}, 1, 2, -1, -1},
        {"most available: empty peer table", "....", {}, 1, 2, -1, -1},
        {"rarest: first piece held by one peer, first holder",
         "....",
         {{4, "11.."}, {2, ".11."}, {7, ".1.1"}},
         2,
         0,
         0,
         4},
        {"rarest: unique holder found later", "1...", {{3, ".11."}, {6, ".111"}}, 2, 0, 3, 6},
        {"rarest: no peer holds any missing piece", "1...", {{1, "1..."}}, 2, 1, -1, -1},
        {"HTTP: the only missing piece", "111.1", {}, 3, 0, 3, -1},
        {"HTTP: nothing missing", "11", {{1, "11"}}, 3, 2, -1, -1},
    };
    // Each case starts a fresh Record at the same clock value, so any draw is the same for every
    // case.
    for (const Case& c : cases) {
        Record record(c.own);
        for (const auto& [id, map] : c.peers) {
            record.Peer(id, map);
        }
        GP2PSelection answer;
        switch (c.op) {
        case 0:
            answer = record->SelectFromAnnounced();
            break;
        case 1:
            answer = record->SelectMostAvailable();
            break;
        case 2:
            answer = record->SelectRarest();
            break;
        default:
            answer = record->SelectForHttp();
            break;
        }
        EXPECT_EQ(answer.m_nStatus, c.status) << c.name;
        // Piece 0 is present here, so piece 2 is the only candidate. Only the holder depends on
        // the draw: 5 and 9 in ascending order, so an even draw picks 5.
        if (c.op == 0 && c.status == 0) {
            EXPECT_EQ(answer.m_nPieceIndex, 2) << c.name;
            EXPECT_EQ(answer.m_PeerId, PeerId(Draw(record.now) % 2 == 0 ? 5 : 9)) << c.name;
        } else {
            EXPECT_EQ(answer.m_nPieceIndex, c.piece) << c.name;
        }
        if (c.peer >= 0) {
            EXPECT_EQ(answer.m_PeerId, PeerId(uint8_t(c.peer))) << c.name;
        }
        // HTTP answers name the engine itself as their peer.
        if (c.op == 3 && c.status == 0) {
            EXPECT_EQ(answer.m_PeerId, kSelf) << c.name;
        }
    }
}

// Random tables of peer maps and random sequences of selections, stores and releases: the record
// answers exactly what the rules, read literally over the peers' maps, answer.
TEST(DownFile, SelectionsMatchTheRulesOnRandomTables) {
    // A fixed seed makes every failing scenario reproducible.
    std::mt19937 rng(20240601);
    for (int scenario = 0; scenario < 300; ++scenario) {
        // 1 to 40 pieces, 0 to 6 peers, and a per-peer limit of 1 or 2.
        const uint32_t n = 1 + rng() % 40;
        const uint32_t peers = rng() % 7;
        const uint32_t perPeer = 1 + rng() % 2;
        auto randomMap = [&](unsigned percent) {
            std::string map;
            for (uint32_t i = 0; i < n; ++i) {
                map += rng() % 100 < percent ? '1' : '.';
            }
            return map;
        };
        const std::string own = randomMap(30);
        Record record(own);
        // The second argument must equal the reference's perPeer for the answers to agree.
        record->SetLimits(50, perPeer, 2, 120000, 60000);
        ReferenceRecord reference(own, perPeer);
        for (uint32_t p = 0; p < peers; ++p) {
            // About one peer in five holds every piece; the others hold a random share below 90
            // percent.
            const std::string map = rng() % 5 == 0 ? std::string(n, '1') : randomMap(rng() % 90);
            const auto id = uint8_t(rng() % 250);
            // A peer that holds nothing would read as absent, so a later duplicate id could not be
            // detected; such maps are skipped along with ids already present.
            if (record->GetPeerHeldCount(PeerId(id)) != 0 || map.find('1') == std::string::npos) {
                continue; // keep each peer to one map
            }
            record.Peer(id, map);
            reference.AddPeer(id, map);
        }
        for (int step = 0; step < 40; ++step) {
            // Both sides draw from record.now, so moving the clock changes the draws in step.
            record.now += 1 + rng() % 5000;
            const std::string context =
                "scenario " + std::to_string(scenario) + " step " + std::to_string(step);
            const uint32_t piece = rng() % n;
            switch (rng() % 6) {
            case 0:
                ExpectSame(record->SelectFromAnnounced(), reference.FromAnnounced(record.now),
                           context + " announced");
                break;
            case 1:
                ExpectSame(record->SelectMostAvailable(), reference.MostAvailable(record.now),
                           context + " most available");
                break;
            case 2:
                ExpectSame(record->SelectRarest(), reference.Rarest(), context + " rarest");
                break;
            case 3:
                ExpectSame(record->SelectForHttp(), reference.Http(record.now), context + " http");
                break;
            case 4:
                record->SetPiece(piece);
                reference.SetPiece(piece);
                break;
            default:
                record->ReleasePiece(piece);
                reference.Release(piece);
                break;
            }
            // Stops at the first mismatch, because later steps would diverge and repeat the same
            // failure.
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// The selections read the piece's row of holders and the chosen peer's entry only: with a
// thousand peers a selection reads one entry, where a walk over the table would read them all.
TEST(DownFile, SelectionDoesNotTouchEveryPeer) {
    // 2000 missing pieces and 1000 peers, each holding about half of them. Ids are built from p %
    // 250 and p / 250, so all 1000 are distinct.
    const uint32_t n = 2000;
    Record record(std::string(n, '.'));
    std::mt19937 rng(7);
    for (int p = 0; p < 1000; ++p) {
        std::vector<uint8_t> map(n, 0);
        for (uint32_t i = 0; i < n; ++i) {
            // Absent pieces are written as 0 here rather than '.'.
            map[i] = rng() % 2 ? '1' : 0;
        }
        ASSERT_TRUE(record->SetPeerPieceMap(PeerId(uint8_t(p % 250), uint8_t(p / 250)), map.data(),
                                            map.size()));
    }
    ASSERT_EQ(record->GetPeerCount(), 1000u);
    for (int round = 0; round < 20; ++round) {
        record.now += 17;
        for (int op = 0; op < 3; ++op) {
            const uint64_t before = record->GetPeerVisitCount();
            const GP2PSelection answer = op == 0   ? record->SelectFromAnnounced()
                                         : op == 1 ? record->SelectMostAvailable()
                                                   : record->SelectRarest();
            // With every piece held by about 500 peers, each selection must find a source.
            ASSERT_EQ(answer.m_nStatus, P2PSELECT_REQUESTED) << "op " << op;
            // The visit counter may rise by at most one per selection.
            EXPECT_LE(record->GetPeerVisitCount() - before, 1u) << "op " << op;
        }
    }
}

// A first map holding every piece is kept: the later "1..." changes neither its held count nor
// piece 3's availability. With the first limit at 1, trimming then leaves only this peer.
TEST(DownFile, PeerWhoseFirstMapIsCompleteIsNeverUpdatedAndKeptFirst) {
    Record record("....");
    record->SetLimits(1, 1, 2, 120000, 60000);
    record.Peer(1, "1111");
    record.Peer(1, "1...");
    EXPECT_EQ(record->GetPeerHeldCount(PeerId(1)), 4u);
    EXPECT_EQ(record->GetAvailability(3), 1u);
    record.Peer(0, "11..");
    record.Peer(2, ".1..");
    record->TrimPeers();
    EXPECT_EQ(record->GetPeerCount(), 1u);
    EXPECT_EQ(record->GetPeerHeldCount(PeerId(1)), 4u);
}

// Dropping peers: the complete and the useful ones stay; among the rest a peer whose map did not
// change (sent twice) is kept before one whose map just changed.
TEST(DownFile, TrimDropsTheLeastUsefulPeersAndKeepsTheCounts) {
    // With three peers allowed, the expected survivors are the complete peer 1, the useful peer 3
    // and peer 4, whose map arrived unchanged. Peers 2 and 5 offer nothing missing here, and peer
    // 5's map had just changed.
    Record record("11..");
    record->SetLimits(3, 1, 2, 120000, 60000);
    record.Peer(1, "1111"); // complete
    record.Peer(2, "11.."); // nothing this engine lacks
    record.Peer(3, "..1."); // useful
    record.Peer(4, "1..."); // nothing needed, map sent twice: unchanged count 1
    record.Peer(4, "1...");
    record.Peer(5, ".1..");
    record.Peer(5, "11.."); // changed: unchanged count 0
    record->TrimPeers();
    EXPECT_EQ(record->GetPeerCount(), 3u);
    EXPECT_EQ(record->GetPeerHeldCount(PeerId(1)), 4u);
    EXPECT_EQ(record->GetPeerHeldCount(PeerId(3)), 1u);
    EXPECT_EQ(record->GetPeerHeldCount(PeerId(4)), 1u);
    EXPECT_EQ(record->GetAvailability(2), 2u) << "trimming leaves the counts alone";
}

// Without SetLimits, peer 3 serves one request at a time. While it is busy, the announced and
// most-available selections find nothing and rarest reports no source; storing the piece frees the
// slot.
TEST(DownFile, SamePeerWithOnePerPeerFindsNoSourceUntilItsRequestEnds) {
    Record record("....");
    record.Peer(3, "1111");
    const GP2PSelection first = record->SelectMostAvailable();
    ASSERT_EQ(first.m_nStatus, P2PSELECT_REQUESTED);
    EXPECT_EQ(record->SelectFromAnnounced().m_nStatus, P2PSELECT_NOTHING);
    EXPECT_EQ(record->SelectMostAvailable().m_nStatus, P2PSELECT_NOTHING);
    EXPECT_EQ(record->SelectRarest().m_nStatus, P2PSELECT_NO_SOURCE);
    record->SetPiece(uint32_t(first.m_nPieceIndex));
    EXPECT_EQ(record->SelectMostAvailable().m_nStatus, P2PSELECT_REQUESTED);
}

// An HTTP request is released under the engine's own id, and that frees one of the two HTTP slots.
TEST(DownFile, TwoOpenHttpRequestsBlockTheThird) {
    Record record("......");
    ASSERT_EQ(record->SelectForHttp().m_nStatus, P2PSELECT_REQUESTED);
    record.now += 1;
    const GP2PSelection second = record->SelectForHttp();
    ASSERT_EQ(second.m_nStatus, P2PSELECT_REQUESTED);
    EXPECT_EQ(record->GetOpenHttpRequests(), 2u);
    EXPECT_EQ(record->SelectForHttp().m_nStatus, P2PSELECT_NOTHING);
    record->ReleasePeerRequest(kSelf, uint32_t(second.m_nPieceIndex));
    EXPECT_EQ(record->GetOpenHttpRequests(), 1u);
    EXPECT_EQ(record->SelectForHttp().m_nStatus, P2PSELECT_REQUESTED);
}

// In order, own "1.1..." gives piece 1, then 3 because 2 is present; once released, 1 is the
// lowest again.
TEST(DownFile, HttpInOrderTakesTheLowestPieceNeitherPresentNorRequested) {
    Record record("1.1...");
    record->SetHttpInOrder(true);
    EXPECT_EQ(record->SelectForHttp().m_nPieceIndex, 1);
    record.now += 1;
    EXPECT_EQ(record->SelectForHttp().m_nPieceIndex, 3);
    record->ReleasePeerRequest(kSelf, 1);
    record.now += 1;
    EXPECT_EQ(record->SelectForHttp().m_nPieceIndex, 1) << "a released piece comes first again";
}

// No withdrawal is expected up to 149999 clock units after the request; by 180000 it is withdrawn,
// the piece is no longer requested and the HTTP slot is free.
TEST(DownFile, RequestIsWithdrawnOnlyAfterGraceAndTimeOut) {
    Record record("..");
    const uint64_t t = record.now;
    const GP2PSelection sent = record->SelectForHttp();
    ASSERT_EQ(sent.m_nStatus, P2PSELECT_REQUESTED);
    for (const uint64_t offset : {59999u, 60000u, 120000u, 149999u}) {
        record.now = t + offset;
        EXPECT_TRUE(record->ClearTimeOutReqPiece().empty()) << offset;
    }
    record.now = t + 180000;
    const std::vector<GP2PPieceRequest> withdrawn = record->ClearTimeOutReqPiece();
    ASSERT_EQ(withdrawn.size(), 1u);
    EXPECT_EQ(withdrawn[0].m_nPieceIndex, uint32_t(sent.m_nPieceIndex));
    EXPECT_EQ(withdrawn[0].m_PeerId, kSelf);
    EXPECT_FALSE(record->IsRequested(uint32_t(sent.m_nPieceIndex)));
    EXPECT_EQ(record->GetOpenHttpRequests(), 0u);
}

// The request is withdrawn, then the piece arrives anyway; the file is complete, so neither HTTP
// nor peers are offered it.
TEST(DownFile, LateAnswerToAWithdrawnRequestIsNotOfferedAgain) {
    Record record(".");
    record.Peer(1, "1");
    ASSERT_EQ(record->SelectForHttp().m_nStatus, P2PSELECT_REQUESTED);
    ASSERT_EQ(record->ClearAllReqPieces().size(), 1u);
    record->SetPiece(0);
    EXPECT_TRUE(record->IsComplete());
    EXPECT_EQ(record->SelectForHttp().m_nStatus, P2PSELECT_NOTHING);
    EXPECT_EQ(record->SelectFromAnnounced().m_nStatus, P2PSELECT_NOTHING);
}

// Piece 1 was stored while two peers held it; removing a peer leaves that count at 2. A second
// removal returns false. For a piece still missing, piece 2, removal lowers the count to 0.
TEST(DownFile, RemovingAPeerLeavesCountsOfPiecesAlreadyHereAlone) {
    Record record("1..");
    record.Peer(1, "11.");
    record.Peer(2, "11.");
    record->SetPiece(1);
    EXPECT_EQ(record->GetAvailability(1), 2u);
    ASSERT_TRUE(record->RemovePeer(PeerId(1)));
    EXPECT_EQ(record->GetAvailability(1), 2u);
    EXPECT_FALSE(record->RemovePeer(PeerId(1)));
    record.Peer(3, "..1");
    ASSERT_TRUE(record->RemovePeer(PeerId(3)));
    EXPECT_EQ(record->GetAvailability(2), 0u);
}

// Releasing peer 1's request for piece 0 counts a failure, and the next selection of the same pair
// reports it.
TEST(DownFile, FailedAnswersAreCountedPerPeerAndPiece) {
    Record record("..");
    record.Peer(1, "1.");
    ASSERT_EQ(record->SelectRarest().m_nPieceIndex, 0);
    record->ReleasePeerRequest(PeerId(1), 0);
    const GP2PSelection again = record->SelectRarest();
    EXPECT_EQ(again.m_nPieceIndex, 0);
    EXPECT_EQ(again.m_nFailCount, 1u);
}

// The map length must equal the piece count; a refused map adds no peer, and ReloadPieceMap
// refuses a wrong length too.
TEST(DownFile, PieceMapOfTheWrongLengthIsRefused) {
    Record record("...");
    const std::vector<uint8_t> shorter = Map("11");
    EXPECT_FALSE(record->SetPeerPieceMap(PeerId(1), shorter.data(), shorter.size()));
    EXPECT_EQ(record->GetPeerCount(), 0u);
    EXPECT_FALSE(record->ReloadPieceMap(Map("1111")));
}

// Storing piece 1 completes "1.1"; reloading "1.." makes pieces 1 and 2 missing again, and two
// HTTP selections offer both.
TEST(DownFile, CompletionAndRepairedMap) {
    Record record("1.1");
    EXPECT_FALSE(record->IsComplete());
    record->SetPiece(1);
    EXPECT_EQ(record->GetCompleteFlag(), 1u);
    ASSERT_TRUE(record->ReloadPieceMap(Map("1..")));
    EXPECT_FALSE(record->IsComplete());
    EXPECT_EQ(record->GetPresentCount(), 1u);
    std::set<int32_t> offered;
    for (int i = 0; i < 2; ++i) {
        record.now += 1;
        offered.insert(record->SelectForHttp().m_nPieceIndex);
    }
    EXPECT_EQ(offered, (std::set<int32_t>{1, 2}));
}

// After clearing, peer 1's piece 0 becomes announced; once it is requested, HTTP can offer only
// piece 1.
TEST(DownFile, ClearedStateOffersEveryPieceAgain) {
    Record record("11");
    record.Peer(1, "1.");
    record->ClearPieceState();
    EXPECT_EQ(record->GetPresentCount(), 0u);
    EXPECT_EQ(record->SelectFromAnnounced().m_nPieceIndex, 0);
    record.now += 1;
    EXPECT_EQ(record->SelectForHttp().m_nPieceIndex, 1);
}

// Held counts are 3, 1, 5 and 1, so the two one-piece peers come first, then peer 1; the complete
// peer 3 is left out.
TEST(DownFile, FewestPiecePeersComeFirst) {
    Record record(".....");
    record.Peer(1, "111..");
    record.Peer(2, "1....");
    record.Peer(3, "11111");
    record.Peer(4, ".1...");
    const std::vector<TzkDigest> peers = record->GetFewestPiecePeers(3);
    ASSERT_EQ(peers.size(), 3u);
    EXPECT_EQ(peers[0], PeerId(2));
    EXPECT_EQ(peers[1], PeerId(4));
    EXPECT_EQ(peers[2], PeerId(1));
}
