// What a torrent shows of itself: progress texts, per-source figures, state names, and the
// mirror list it takes URLs from.
#include "torrent/TzkHttpDown.h"
#include "torrent/TzkTorrent_Status.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace TZK::CPEER;
using TZK::NETWORK::TzkNetAddress;

namespace {

// A fixed peer address, used as the source key in every status test.
const TzkNetAddress kPeer(0x0100007F, 9001);

// The file size, the bytes verified from peers and from HTTP, and the two texts expected for them.
struct ProgressCase {
    uint64_t fileSize;
    uint64_t fromPeers;
    uint64_t fromHttp;
    const char* progress;
    const char* peerShare;
};

// gtest prints this for a row: the total verified bytes over the file size.
std::ostream& operator<<(std::ostream& out, const ProgressCase& c) {
    return out << c.fromPeers + c.fromHttp << " of " << c.fileSize;
}

class StatusProgressTest : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(StatusProgressTest, TextsFollowTheVerifiedBytes) {
    const ProgressCase& c = GetParam();
    TzkTorrent_Status status;
    status.SetFileInfo(c.fileSize, 4);
    status.AddVerifiedBytes(kPeer, c.fromPeers, 0);
    status.AddVerifiedBytes(TzkTorrent_Status::HttpSource(), c.fromHttp, 1);
    // The progress text is the verified bytes over the file size, to two decimals: (1000 + 1000) /
    // 4000 gives "50.00%". A size of 0 gives "0%" rather than a division.
    EXPECT_EQ(status.GetProgressText(), c.progress);
    // The peer share counts only the peer bytes against the file size: 1000 / 4000 gives "25.00%".
    // With no peer bytes it is "0%", without decimals.
    EXPECT_EQ(status.GetPeerShareText(), c.peerShare);
    EXPECT_EQ(status.GetVerifiedBytes(), c.fromPeers + c.fromHttp);
    EXPECT_EQ(status.GetPeerBytes(), c.fromPeers);
    EXPECT_EQ(status.GetHttpBytes(), c.fromHttp);
}

// The last row shows the rounding: 1 of 3 bytes gives "33.33%".
INSTANTIATE_TEST_SUITE_P(Table, StatusProgressTest,
                         ::testing::Values(ProgressCase{0, 500, 500, "0%", "0%"},
                                           ProgressCase{4000, 0, 1000, "25.00%", "0%"},
                                           ProgressCase{4000, 1000, 1000, "50.00%", "25.00%"},
                                           ProgressCase{3, 0, 1, "33.33%", "0%"}));

TEST(TzkTorrent_Status, ResetFiguresKeepsSourcesWithCountersCleared) {
    TzkTorrent_Status status;
    status.SetFileInfo(4000, 4);
    // The source is added with a default digest; only its address is used to find it later.
    status.AddSource(TZK::CORE::TzkDigest(), kPeer);
    status.RecordRequest(kPeer, 0, false);
    // Verified bytes also count one received piece, which the m_nPiecesReceived check below shows.
    status.AddVerifiedBytes(kPeer, 1000, 0);
    status.RecordOutcome(kPeer, OUTCOME_TIMEOUT);
    TzkSourceRecord record;
    ASSERT_TRUE(status.HasSource(kPeer, record));
    EXPECT_EQ(record.m_nRequests, 1u);
    EXPECT_EQ(record.m_nBytesReceived, 1000u);
    EXPECT_EQ(record.m_nPiecesReceived, 1u);
    EXPECT_EQ(record.m_Outcomes[OUTCOME_TIMEOUT], 1u);

    // ResetFigures zeroes the totals and the per-source counters but keeps the source entries.
    status.ResetFigures();
    EXPECT_EQ(status.GetProgressText(), "0%");
    EXPECT_EQ(status.GetPeerShareText(), "0%");
    EXPECT_EQ(status.GetVerifiedBytes(), 0u);
    ASSERT_TRUE(status.HasSource(kPeer, record));
    EXPECT_EQ(record.m_nRequests, 0u);
    EXPECT_EQ(record.m_nBytesReceived, 0u);

    // ClearSources is what removes the entries.
    status.ClearSources();
    EXPECT_FALSE(status.HasSource(kPeer, record));
}

TEST(TzkTorrent_Status, OnlyTheHttpSourceIsMadeByItsFirstRequest) {
    TzkTorrent_Status status;
    TzkSourceRecord record;
    // A request to a peer that was never added creates no entry.
    status.RecordRequest(kPeer, 3, false);
    EXPECT_FALSE(status.HasSource(kPeer, record));
    // The HTTP source is the exception: its first request creates its entry, and it is the only
    // counted source.
    status.RecordRequest(TzkTorrent_Status::HttpSource(), 3, true);
    ASSERT_TRUE(status.HasSource(TzkTorrent_Status::HttpSource(), record));
    EXPECT_EQ(record.m_nRequests, 1u);
    EXPECT_EQ(status.GetCountedSources(), 1u);
}

TEST(TzkTorrent_Status, UploadRatioAndAllocationTexts) {
    TzkTorrent_Status status;
    status.SetFileInfo(4000, 4);
    // With file information set and nothing allocated, the text is "0.00%". With no file
    // information at all it is empty, as the last check shows.
    EXPECT_EQ(status.GetAllocationText(), "0.00%");
    status.SetAllocatedLength(1000);
    EXPECT_EQ(status.GetAllocationText(), "25.00%");
    status.AddDownloadBytes(0, 2000);
    status.AddUploadBytes(kPeer, 500);
    // Upload over download: 500 / 2000 gives "25.00%".
    EXPECT_EQ(status.GetUploadRatioText(), "25.00%");
    TzkServingRecord served;
    // Each upload is also recorded as serving by that peer, counting one request.
    ASSERT_TRUE(status.HasServing(kPeer, served));
    EXPECT_EQ(served.m_nBytesServed, 500u);
    EXPECT_EQ(served.m_nRequestsServed, 1u);

    TzkTorrent_Status empty;
    EXPECT_EQ(empty.GetAllocationText(), "");
}

TEST(TzkTorrent_Status, StateNames) {
    EXPECT_STREQ(GetTorrentStateName(TORRENT_PAUSED), "暂停");
    EXPECT_STREQ(GetTorrentStateName(TORRENT_DOWNLOADING), "正在下载...");
    // 20 and 99 both get the invalid-state name.
    EXPECT_STREQ(GetTorrentStateName(20), "无效状态");
    EXPECT_STREQ(GetTorrentStateName(99), "无效状态");
    // A new status starts in the NAT-check state.
    EXPECT_EQ(TzkTorrent_Status().GetState(), TORRENT_NAT_CHECK);
}

TEST(TzkHttpDown, EmptyFirstUrlIsSkippedOnceAndTheRestKeptInOrder) {
    LogCapture log;
    TzkHttpDown http;
    // The empty first entry is skipped when the list is set, so the second URL is chosen at once
    // and one URL remains.
    http.SetHttpUrlList({"", "http://b/f", "http://c/f"});
    EXPECT_EQ(http.GetCurrentUrl(), "http://b/f");
    EXPECT_TRUE(http.IsUrlChosen());
    EXPECT_EQ(http.GetRemainingCount(), 1u);

    // Moving on succeeds while a URL remains.
    EXPECT_TRUE(http.GetRandHttpUrl());
    EXPECT_EQ(http.GetCurrentUrl(), "http://c/f");
    // Exhausted: the last URL stays in use.
    EXPECT_FALSE(http.GetRandHttpUrl());
    EXPECT_EQ(http.GetCurrentUrl(), "http://c/f");

    const std::vector<std::string> lines = log.Finish();
    // The null-URL tip is logged exactly once.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "TZK::CPEER::TzkHttpDown::GetRandHttpUrl Tips=File URL is null."),
              1);
}

TEST(TzkHttpDown, FailuresOfOneUrlReportedTogetherMoveOnOnce) {
    TzkHttpDown http;
    http.SetHttpUrlList({"http://a/f", "http://b/f", "http://c/f"});
    EXPECT_TRUE(http.AdvanceFrom("http://a/f"));
    EXPECT_FALSE(http.AdvanceFrom("http://a/f")) << "the torrent left that URL already";
    EXPECT_EQ(http.GetCurrentUrl(), "http://b/f") << "a good URL was skipped";
    EXPECT_TRUE(http.AdvanceFrom("http://b/f"));
    // Advancing from the last URL returns true, keeps that URL as current, and clears the chosen
    // flag.
    EXPECT_TRUE(http.AdvanceFrom("http://c/f"));
    EXPECT_EQ(http.GetCurrentUrl(), "http://c/f") << "the last URL stays";
    EXPECT_FALSE(http.IsUrlChosen());
}

TEST(TzkHttpDown, NoUrlsLeaveNoneChosen) {
    TzkHttpDown http;
    // An empty list leaves no URL chosen and an empty current URL.
    http.SetHttpUrlList({});
    EXPECT_FALSE(http.IsUrlChosen());
    EXPECT_EQ(http.GetCurrentUrl(), "");
}

} // namespace
