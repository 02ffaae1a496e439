// The torrent's state machine over a real data file and download record: which states follow
// each other with and without a tracker, where piece requests go, and when requests run out.
#include "TorrentRig.h"

#include "http/TzkHttpTaskQueue.h"

#include "net/messages/TzkNetMsgIds.h"
#include "net/messages/TzkPeerPieceRequestMsg.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>

using namespace TZK::CPEER;
using torrenttest::TorrentRig;

namespace {

// 102400 bytes in 1024-byte pieces, which is 100 pieces.
constexpr size_t kFileSize = 100 * 1024;
constexpr uint32_t kPieceSize = 1024;

// None removes the rig's tracker. Silent keeps it with its connection state untouched. Answering
// sets that state to registered before any step.
enum class TrackerKind { None, Silent, Answering };

struct TransitionCase {
    const char* name;
    int32_t mode;
    TrackerKind tracker;
    std::vector<int32_t> states; // after each step, starting from state 0
};

// Also used as the test-name suffix in the instantiation below.
std::ostream& operator<<(std::ostream& out, const TransitionCase& c) {
    return out << c.name;
}

class TorrentTransitionTest : public ::testing::TestWithParam<TransitionCase> {};

TEST_P(TorrentTransitionTest, StatesFollowEachOther) {
    const TransitionCase& c = GetParam();
    // Every row gets a new rig with the same file size and piece size, and only the mode differs.
    TorrentRig rig(kFileSize, kPieceSize, c.mode);
    if (c.tracker == TrackerKind::None) {
        rig.UseNoTracker();
    } else if (c.tracker == TrackerKind::Answering) {
        rig.tracker.nConnState = TRACKER_CONN_REGISTERED;
    }
    // Steps(n) returns the state after each step, so the expected vector has one entry per step.
    EXPECT_EQ(rig.Steps(static_cast<int>(c.states.size())), c.states);
}

// HTTP-only mode stays in 12 from the first step, even with a registered tracker. A silent tracker
// holds the mixed torrent in 17.
INSTANTIATE_TEST_SUITE_P(
    Table, TorrentTransitionTest,
    ::testing::Values(
        TransitionCase{"HttpOnly", DOWN_MODE_HTTP_ONLY, TrackerKind::Answering, {12, 12, 12}},
        TransitionCase{"MixedWithoutTracker", DOWN_MODE_MIXED, TrackerKind::None, {16, 19, 29, 29}},
        TransitionCase{
            "PeersFirstWithoutTracker", DOWN_MODE_PEERS_FIRST, TrackerKind::None, {16, 19, 29}},
        TransitionCase{"SilentTracker", DOWN_MODE_MIXED, TrackerKind::Silent, {16, 17, 17, 17}},
        // Connected at the third step, whose download step asks the tracker for peers.
        TransitionCase{
            "AnsweringTracker", DOWN_MODE_MIXED, TrackerKind::Answering, {16, 17, 26, 26}}),
    [](const ::testing::TestParamInfo<TransitionCase>& param) { return param.param.name; });

TEST(TorrentStep, WithoutTrackerTheFileStillComesOverHttp) {
    TorrentRig rig(kFileSize, kPieceSize, DOWN_MODE_MIXED);
    rig.UseNoTracker();
    EXPECT_EQ(rig.Steps(5), (std::vector<int32_t>{16, 19, 29, 29, 29}));
    // Two requests come in over three download-state steps.
    EXPECT_EQ(rig.TakeHttpRequests().size(), 2u); // one a step, up to the record's HTTP limit
}

TEST(TorrentStep, SilentTrackerIsRetriedWhileMirrorsKeepDelivering) {
    TorrentRig rig(kFileSize, kPieceSize, DOWN_MODE_MIXED);
    EXPECT_EQ(rig.Steps(4), (std::vector<int32_t>{16, 17, 17, 17}));
    // TakeHttpRequests also removes what it returns, so later counts start from zero.
    auto first = rig.TakeHttpRequests();
    ASSERT_EQ(first.size(), 2u);

    // Connect time-out 5 s + 2 s: more than 7 s later the tracker is tried again.
    rig.AdvanceSeconds(7);
    EXPECT_EQ(rig.Steps(1), (std::vector<int32_t>{17}));
    rig.AdvanceSeconds(1);
    // Marking the mirrored pieces present frees both HTTP slots for the steps that follow.
    for (const auto& request : first) {
        rig.record->SetPiece(request->m_nPieceIndex); // the mirror delivered
    }
    // The retry shows as a step back to 16 and then on to 17.
    EXPECT_EQ(rig.Steps(3), (std::vector<int32_t>{16, 17, 17}));
    // The connection that exists is retried.
    EXPECT_EQ(rig.tracker.nConnects, 1);
    EXPECT_EQ(rig.tracker.nRetries, 1);
    // The slots freed above are filled again during the retry.
    EXPECT_EQ(rig.TakeHttpRequests().size(), 2u);
}

TEST(TorrentStep, PausedIn26ResumesIn26) {
    TorrentRig rig(kFileSize, kPieceSize, DOWN_MODE_MIXED);
    rig.tracker.nConnState = TRACKER_CONN_REGISTERED;
    // With a registered tracker, four steps reach 26, as the AnsweringTracker row shows.
    rig.Steps(4);
    ASSERT_EQ(rig.torrent->GetStatus().GetState(), TORRENT_WAIT_PEERS);

    // Pause takes effect at once, without a step.
    rig.torrent->Pause();
    EXPECT_EQ(rig.torrent->GetStatus().GetState(), TORRENT_PAUSED);
    EXPECT_TRUE(rig.torrent->IsStopped());
    rig.torrent->Pause(); // a second pause keeps the saved state
    // Resume restores 26, the state saved by the first pause.
    rig.torrent->Resume();
    EXPECT_EQ(rig.torrent->GetStatus().GetState(), TORRENT_WAIT_PEERS);
    EXPECT_FALSE(rig.torrent->IsStopped());
}

TEST(TorrentStep, FailureStatesStopTheTorrent) {
    // Each state gets a new rig. After one step the torrent is stopped and its state is left
    // unchanged.
    for (const int32_t state : {4, 7, 8, 9, 10, 33}) {
        TorrentRig rig(4096, kPieceSize, DOWN_MODE_MIXED);
        rig.torrent->GetStatus().SetState(state);
        rig.Steps(1);
        EXPECT_TRUE(rig.torrent->IsStopped()) << state;
        EXPECT_EQ(rig.torrent->GetStatus().GetState(), state);
    }
}

// The download progress in percent and the peer and HTTP requests expected in one step.
struct ShareCase {
    uint32_t percent;
    size_t peerRequests;
    size_t httpRequests;
};

std::ostream& operator<<(std::ostream& out, const ShareCase& c) {
    return out << c.percent << "%";
}

class TorrentShareTest : public ::testing::TestWithParam<ShareCase> {};

// From 98 % on peers are no longer asked; mixed mode asks the mirrors all the time, filling
// both HTTP slots in one step.
TEST_P(TorrentShareTest, PeerRequestsStopAt98Percent) {
    TorrentRig rig(kFileSize, kPieceSize, DOWN_MODE_MIXED);
    rig.AddCompletePeer(0x10);
    // The progress is set through download bytes: 98 % of 102400 is 100352.
    rig.torrent->GetStatus().AddDownloadBytes(0, kFileSize * GetParam().percent / 100);
    rig.StepsIn(TORRENT_DOWNLOADING, 1);
    // Counts the piece-request messages sent over the rig's peer link.
    EXPECT_EQ(rig.peerLink.Count(TZK::NETWORK::ID_OF_NET_MSG_PEER_PIECE_REQUEST),
              GetParam().peerRequests);
    EXPECT_EQ(rig.TakeHttpRequests().size(), GetParam().httpRequests);
}

// At 97 % one peer request still goes out; from 98 % none do. Both HTTP slots are filled in every
// row.
INSTANTIATE_TEST_SUITE_P(Progress, TorrentShareTest,
                         ::testing::Values(ShareCase{50, 1, 2}, ShareCase{97, 1, 2},
                                           ShareCase{98, 0, 2}, ShareCase{99, 0, 2}));

TEST(TorrentStep, PeersFirstModeLeavesMirrorsAloneWhilePeersShare) {
    TorrentRig rig(kFileSize, kPieceSize, DOWN_MODE_PEERS_FIRST);
    // With no peer present, peers-first mode still uses the mirrors.
    rig.StepsIn(TORRENT_DOWNLOADING, 1);
    EXPECT_EQ(rig.TakeHttpRequests().size(), 2u);
    rig.AddCompletePeer(0x10);
    rig.StepsIn(TORRENT_DOWNLOADING, 1);
    // Once a complete peer is added, the step asks that peer and queues no HTTP request.
    EXPECT_EQ(rig.peerLink.Count(TZK::NETWORK::ID_OF_NET_MSG_PEER_PIECE_REQUEST), 1u);
    EXPECT_TRUE(rig.TakeHttpRequests().empty());
}

TEST(TorrentStep, HttpRequestsCarryPieceLengthDigestAndUrl) {
    // 2500 bytes in 1024-byte pieces makes three pieces, and the last holds 2500 - 2048 = 452
    // bytes.
    TorrentRig rig(2500, kPieceSize, DOWN_MODE_HTTP_ONLY);
    std::set<uint32_t> seen;
    // At most three passes of two steps. The loop ends early once all three pieces have been
    // requested.
    for (int pass = 0; pass < 3 && seen.size() < 3; ++pass) {
        rig.Steps(2);
        for (const auto& request : rig.TakeHttpRequests()) {
            const uint32_t index = request->m_nPieceIndex;
            EXPECT_EQ(request->m_nChannel, TZK::NETWORK::MSG_CHANNEL_HTTP);
            EXPECT_EQ(request->m_FileKey, rig.package.id);
            EXPECT_EQ(request->m_nPieceSize, kPieceSize);
            EXPECT_EQ(request->m_nDataLength, index == 2 ? 2500u - 2048u : kPieceSize) << index;
            EXPECT_EQ(request->m_PieceDigest, rig.package.hashes.at(index));
            EXPECT_EQ(request->m_strUrl, "http://127.0.0.1:1/game.bin");
            seen.insert(index);
            // Marking the piece present frees its slot, so a later pass asks for a piece not yet
            // seen.
            rig.record->SetPiece(index);
        }
    }
    EXPECT_EQ(seen, (std::set<uint32_t>{0, 1, 2}));
    TzkSourceRecord http;
    ASSERT_TRUE(rig.torrent->GetStatus().HasSource(TzkTorrent_Status::HttpSource(), http));
    // Three requests in all, one per piece, and the HTTP source is credited with holding all
    // three.
    EXPECT_EQ(http.m_nRequests, 3u);
    EXPECT_EQ(http.m_nHeldPieces, 3u);

    // Every piece is present: the pass notices the complete file.
    EXPECT_EQ(rig.Steps(1), (std::vector<int32_t>{TORRENT_DOWNLOADED}));
    // The step after the one that finds the file downloaded moves on to checking.
    EXPECT_EQ(rig.Steps(1), (std::vector<int32_t>{TORRENT_CHECKING}));
}

// The progress, the sweep interval and time-out the record is expected to get, and two delays
// after the requests.
struct TimeoutCase {
    uint32_t percent;
    uint64_t sweepMs;
    uint64_t timeoutMs;
    uint64_t stillOpenAfter; // seconds after the requests
    uint64_t withdrawnAfter;
};

std::ostream& operator<<(std::ostream& out, const TimeoutCase& c) {
    return out << c.percent << "%";
}

class TorrentTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

// The record's sweep interval and time-out shrink as progress grows, so requests made near the end
// run out sooner.
TEST_P(TorrentTimeoutTest, LateRequestsRunOutSooner) {
    const TimeoutCase& c = GetParam();
    TorrentRig rig(kFileSize, kPieceSize, DOWN_MODE_MIXED);
    rig.UseNoTracker();
    rig.torrent->GetStatus().AddDownloadBytes(0, kFileSize * c.percent / 100);
    rig.StepsIn(TORRENT_DOWNLOADING, 2);
    EXPECT_EQ(rig.record->GetLimits().m_nSweepMs, c.sweepMs);
    EXPECT_EQ(rig.record->GetLimits().m_nTimeoutMs, c.timeoutMs);
    ASSERT_EQ(rig.TakeHttpRequests().size(), 2u);

    // Just before the limit nothing is withdrawn: no new request is queued and no time-out is
    // recorded.
    rig.AdvanceSeconds(c.stillOpenAfter);
    rig.StepsIn(TORRENT_DOWNLOADING, 1);
    EXPECT_TRUE(rig.TakeHttpRequests().empty());
    TzkSourceRecord http;
    ASSERT_TRUE(rig.torrent->GetStatus().HasSource(TzkTorrent_Status::HttpSource(), http));
    EXPECT_EQ(http.m_Outcomes.count(OUTCOME_TIMEOUT), 0u);

    // Once the limit has passed, both open requests time out at the same sweep.
    rig.AdvanceSeconds(c.withdrawnAfter - c.stillOpenAfter);
    rig.StepsIn(TORRENT_DOWNLOADING, 1);
    ASSERT_TRUE(rig.torrent->GetStatus().HasSource(TzkTorrent_Status::HttpSource(), http));
    EXPECT_EQ(http.m_Outcomes[OUTCOME_TIMEOUT], 2u);
    EXPECT_EQ(rig.TakeHttpRequests().size(), 2u); // asking goes on, in both freed slots
}

// A request is withdrawn at a sweep once its 30 s grace plus the time-out have passed.
INSTANTIATE_TEST_SUITE_P(Progress, TorrentTimeoutTest,
                         ::testing::Values(TimeoutCase{50, 60000, 120000, 90, 151},
                                           TimeoutCase{97, 30000, 30000, 59, 90},
                                           TimeoutCase{99, 10000, 15000, 40, 51}));

TEST(TorrentStep, HttpOnlyTorrentWithdrawsUnansweredRequests) {
    TorrentRig rig(kFileSize, kPieceSize, DOWN_MODE_HTTP_ONLY);
    rig.Steps(4);
    ASSERT_EQ(rig.TakeHttpRequests().size(), 2u);
    // 90 s after the requests both are still open and nothing new is asked for.
    rig.AdvanceSeconds(90);
    rig.Steps(1);
    EXPECT_TRUE(rig.TakeHttpRequests().empty());
    // 151 s in all: both requests are withdrawn.
    rig.AdvanceSeconds(61);
    rig.Steps(1);
    EXPECT_EQ(rig.TakeHttpRequests().size(), 2u) << "one step fills both freed slots";
}

TEST(TorrentStep, RequestsThatRanOutWhileQueuedLeaveTheQueue) {
    TorrentRig rig(kFileSize, kPieceSize, DOWN_MODE_HTTP_ONLY);
    rig.Steps(4);
    // Both requests are still in the shared queue, because nothing has popped them.
    ASSERT_EQ(TZK::NETWORK::TzkHttpTaskQueue::Instance()->Size(), 2u);
    // No worker took them (a slow line): they run out and their pieces are asked for again.
    rig.AdvanceSeconds(151);
    rig.Steps(1);
    const auto requests = rig.TakeHttpRequests();
    // Exactly two: the withdrawn requests left the queue and only the new ones are in it.
    ASSERT_EQ(requests.size(), 2u) << "a withdrawn request would be fetched twice";
    for (const auto& request : requests) {
        // The pieces of the new requests are marked requested again in the record.
        EXPECT_TRUE(rig.record->IsRequested(request->m_nPieceIndex));
    }
    // The re-issued requests carry distinct ids.
    EXPECT_NE(requests[0]->m_nRequestId, requests[1]->m_nRequestId);
}

TEST(TorrentStep, HttpOnlyTorrentTurnsToPeersOnAnOpenNat) {
    TorrentRig rig(kFileSize, kPieceSize, DOWN_MODE_HTTP_ONLY);
    rig.AddCompletePeer(0x10);
    rig.Steps(2);
    EXPECT_EQ(rig.torrent->GetStatus().GetState(), TORRENT_HTTP_DOWNLOAD);
    // Only the NAT-type function in the context changes, and the new context is handed to the
    // torrent again.
    rig.context.m_natType = [] { return uint16_t{10}; };
    rig.torrent->SetContext(rig.context);
    EXPECT_EQ(rig.Steps(1), (std::vector<int32_t>{TORRENT_DOWNLOADING}));
}

TEST(TorrentStep, AnewDownStartsAskingForPeersWithAFreshRecord) {
    TorrentRig rig(kFileSize, kPieceSize, DOWN_MODE_MIXED);
    rig.UseNoTracker();
    rig.StepsIn(TORRENT_DOWNLOADING, 2);
    ASSERT_EQ(rig.TakeHttpRequests().size(), 2u);
    // AnewDown sets the state to 12... no: AnewDown moves the torrent straight to the
    // request-peers state, without a step.
    rig.torrent->AnewDown();
    EXPECT_EQ(rig.torrent->GetStatus().GetState(), TORRENT_REQUEST_PEERS);
    TZK::P2P::GP2PDownFileMng::DownFilePtr fresh;
    ASSERT_TRUE(rig.downFiles.GetDownFile(rig.package.id, fresh));
    // A new record object replaces the old one, and it starts with no open HTTP requests.
    EXPECT_NE(fresh, rig.record);
    EXPECT_EQ(fresh->GetOpenHttpRequests(), 0u);
}

} // namespace
