/*
 * Drives a session's handling of piece answers from HTTP workers and peers, in piece and block
 * mode. The tests cover the hash check, writing to the data file, the received and verified byte
 * counters, and the release of a piece's request. They also cover per-mirror error counts, the
 * switch to the next URL and reports of invalid sources. Each test gets a fresh session and a
 * six-piece download with two mirror URLs. Answers go through a test-owned network peer whose app
 * frame is the session, so they arrive as a worker's would. Because the configuration is
 * process-wide, Build resets both block-mode switches for every session.
 */
#include "DownloadFixture.h"

#include "config/TzkLoadConfig.h"
#include "core/TzkBufferPool.h"
#include "core/TzkLog.h"
#include "http/TzkHttpTaskQueue.h"
#include "net/messages/TzkP2PFileBlockResponseMsg.h"
#include "net/messages/TzkPeerPieceRequestMsg.h"
#include "net/peers/GP2PClientPeerMng.h"
#include "net/transport/TzkNetPeer.h"
#include "session/TzkSession.h"
#include "storage/TzkSmPeice.h"

#include "NginxServer.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace TZK::CPEER;
using namespace std::chrono_literals;
using TZK::NETWORK::MSG_CHANNEL_HTTP;
using TZK::NETWORK::MSG_CHANNEL_PEER;
using TZK::NETWORK::TzkNetAddress;
using TZK::NETWORK::TzkNetPeer;
using TZK::P2P::TzkP2PFileBlockResponseMsg;
using TZK::P2P::TzkPeerPieceResponseMsg;

namespace {

constexpr uint32_t kPieceSize = 16384;
// Five full pieces and a short sixth: piece 5 holds 1000 bytes and serves as the odd-sized last
// piece.
constexpr size_t kFileSize = 5 * kPieceSize + 1000;
const std::string kUrl1 = "http://mirror-one.example/game.pkg";
const std::string kUrl2 = "http://mirror-two.example/game.pkg";
// The peer the block test registers; a peer-channel answer from another address stores nothing.
const TzkNetAddress kPeerAddress(0x0900007F, 6100);

class SessionPiecesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TZK::CORE::SetLogDirectory((m_dir / "log").string());
        Build();
    }
    // A fresh engine with the file set up anew; the configuration is back to its defaults.
    void Build() {
        m_download.reset();
        m_session.reset();
        // Every Build starts a new session, so per-URL error counts, pending reports and the
        // current URL start over; tests that loop through cases call it again for each.
        m_session = std::make_unique<TzkSession>("", (m_dir / "download").string(), "1.0.0");
        // The network peer passes delivered messages to the session, so it must point at the new
        // one before anything is sent.
        m_netPeer.SetAppFrame(m_session.get());
        // The configuration outlives each test, so block mode left on by an earlier test is
        // switched off here.
        Config()->m_bHttpIsStartBlockDown = false;
        Config()->m_bP2pIsStartBlockDown = false;
        m_download = std::make_unique<sessiontest::DownloadFixture>(
            *Manager(), m_dir / "download", kFileSize, kPieceSize,
            std::vector<std::string>{kUrl1, kUrl2});
    }
    void TearDown() override {
        m_download.reset();
        m_session.reset();
    }

    static TzkLoadConfig* Config() { return TzkLoadConfig::Instance(); }
    TzkTorrent_Manager* Manager() { return m_session->GetTorrentManager(); }
    TzkTorrent& Torrent() { return *m_download->torrent; }

    // What an HTTP worker answers for a piece: its bytes, or others when `bytes` is given.
    std::unique_ptr<TzkPeerPieceResponseMsg> HttpAnswer(uint32_t index, const std::string& url,
                                                        const std::string* bytes = nullptr) {
        auto answer = std::make_unique<TzkPeerPieceResponseMsg>();
        answer->m_nChannel = MSG_CHANNEL_HTTP;
        answer->m_FileKey = m_download->description.m_fileKey;
        answer->m_nPieceIndex = index;
        const std::string data = bytes != nullptr ? *bytes : m_download->Piece(index);
        answer->m_Data.assign(data.begin(), data.end());
        // 206 is HTTP Partial Content, the status of a successful range answer.
        answer->m_nHttpStatus = 206;
        answer->m_strUrl = url;
        answer->m_strServerAddress = "127.0.0.1";
        return answer;
    }
    // Flips the low bit of the middle byte, byte 8192 of a full piece, so the length stays right
    // but the digest check fails.
    std::string Garbled(uint32_t index) const {
        std::string bytes = m_download->Piece(index);
        bytes[bytes.size() / 2] ^= 0x01;
        return bytes;
    }
    // The data-less block reports a worker sends before the piece in block mode.
    void HttpBlocks(uint32_t index) {
        const uint32_t length = uint32_t(m_download->Piece(index).size());
        // Reports go in 8192-byte steps and carry no data: a full piece gives blocks 0 and 1 of
        // 8192 bytes, the 1000-byte last piece a single block of 1000.
        for (uint32_t offset = 0, block = 0; offset < length; offset += 8192, ++block) {
            auto report = std::make_unique<TzkP2PFileBlockResponseMsg>();
            report->m_nChannel = MSG_CHANNEL_HTTP;
            report->m_FileKey = m_download->description.m_fileKey;
            report->m_nPieceIndex = index;
            report->m_nPieceLength = length;
            report->m_nBlockIndex = block;
            report->m_nLocalBlockLength = std::min<uint32_t>(8192, length - offset);
            Deliver(std::move(report));
        }
    }
    void Deliver(std::unique_ptr<TZK::NETWORK::TzkNetMsgBase> msg) {
        TzkNetPeer::DeliverLocal(&m_netPeer, std::move(msg));
    }
    // Counts how often a source ended with the given outcome, 0 if the source or code was never
    // recorded; the tests expect code 0 after bad data, 1 after a failed answer and 5 after a
    // piece already present.
    uint32_t Outcomes(const TzkNetAddress& source, int32_t code) const {
        TzkSourceRecord record;
        if (!m_download->torrent->GetStatus().HasSource(source, record)) {
            return 0;
        }
        const auto found = record.m_Outcomes.find(code);
        return found == record.m_Outcomes.end() ? 0 : found->second;
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<TzkSession> m_session;
    TzkNetPeer m_netPeer;
    std::unique_ptr<sessiontest::DownloadFixture> m_download;
};

TEST_F(SessionPiecesTest, GoodHttpPieceIsVerifiedWrittenAndCounted) {
    // Both passes share one session, so counters are read afresh at the start of each pass, and
    // the HTTP byte totals at the end add both pieces: 16384 + 1000 = 17384.
    for (const bool blockMode : {false, true}) {
        SCOPED_TRACE(blockMode ? "block mode" : "piece mode");
        Config()->m_bHttpIsStartBlockDown = blockMode;
        const uint32_t index = blockMode ? 5 : 1; // the last, short piece in block mode
        const uint64_t length = m_download->Piece(index).size();
        const uint64_t receivedBefore = Manager()->GetReceivedBytes();
        const uint64_t verifiedBefore = Manager()->GetHttpVerifiedTotal();
        if (blockMode) {
            HttpBlocks(index);
            // In block mode the bytes count as the reports arrive, so the answer that follows must
            // not add them again.
            EXPECT_EQ(Manager()->GetReceivedBytes(), receivedBefore + length) << "on arrival";
        }
        Deliver(HttpAnswer(index, kUrl1));

        EXPECT_TRUE(m_download->file->IsPieceExist(index));
        EXPECT_EQ(m_download->StoredBytes(index), m_download->Piece(index));
        EXPECT_EQ(m_download->record->GetPieceMap()[index], '1');
        EXPECT_EQ(Manager()->GetHttpVerifiedTotal(), verifiedBefore + length);
        EXPECT_EQ(Manager()->GetPeerVerifiedTotal(), 0u);
        EXPECT_EQ(Manager()->GetReceivedBytes(), receivedBefore + length)
            << "counted once, by the piece or by its blocks";
    }
    EXPECT_EQ(Torrent().GetStatus().GetHttpBytes(), kPieceSize + 1000u);
    EXPECT_EQ(m_download->file->GetHttpBytes(), kPieceSize + 1000u);
}

TEST_F(SessionPiecesTest, BadHttpPieceIsNeitherWrittenNorKept) {
    for (const bool blockMode : {false, true}) {
        SCOPED_TRACE(blockMode ? "block mode" : "piece mode");
        Config()->m_bHttpIsStartBlockDown = blockMode;
        // Selecting marks a piece as requested, so the test can see the bad answer release it;
        // recording the request makes the HTTP source exist for Outcomes.
        const TZK::P2P::GP2PSelection selection = m_download->record->SelectForHttp();
        ASSERT_EQ(selection.m_nStatus, TZK::P2P::P2PSELECT_REQUESTED);
        const auto index = uint32_t(selection.m_nPieceIndex);
        ASSERT_TRUE(m_download->record->IsRequested(index));
        Torrent().GetStatus().RecordRequest(TzkTorrent_Status::HttpSource(), index, true);
        const uint32_t outcomesBefore = Outcomes(TzkTorrent_Status::HttpSource(), 0);
        const uint64_t receivedBefore = Manager()->GetReceivedBytes();
        if (blockMode) {
            HttpBlocks(index);
        }
        const std::string garbled = Garbled(index);
        Deliver(HttpAnswer(index, kUrl1, &garbled));

        EXPECT_FALSE(m_download->file->IsPieceExist(index));
        // The file is pre-allocated, so the region exists to compare; it just must not hold the
        // garbled bytes.
        EXPECT_NE(m_download->StoredBytes(index), garbled) << "nothing reached the disk";
        EXPECT_FALSE(m_download->record->IsRequested(index)) << "the piece can be asked again";
        EXPECT_EQ(Outcomes(TzkTorrent_Status::HttpSource(), 0), outcomesBefore + 1);
        EXPECT_EQ(Manager()->GetReceivedBytes(), receivedBefore)
            << "block mode takes the blocks back; piece mode never counted them";
        EXPECT_EQ(Manager()->GetHttpVerifiedTotal(), 0u);
    }
}

TEST_F(SessionPiecesTest, FiftyBadPiecesFromTheCurrentUrlMoveToTheNextOne) {
    ASSERT_EQ(Torrent().GetHttpDown().GetCurrentUrl(), kUrl1);
    // Every bad answer is for piece 0, which is never stored, so each one reaches the hash check.
    const std::string garbled = Garbled(0);
    for (int i = 0; i < 49; ++i) {
        Deliver(HttpAnswer(0, kUrl1, &garbled));
    }
    // Bad pieces from a URL the torrent no longer uses do not count against the current one.
    Deliver(HttpAnswer(0, kUrl2, &garbled));
    // The 49 from kUrl1 are counted and the one from kUrl2 is not, leaving the count one short of
    // the fifty that switch the URL.
    EXPECT_EQ(m_session->GetUrlErrorCount(kUrl1), 49);
    // One good piece in between starts the count again.
    Deliver(HttpAnswer(2, kUrl1));
    EXPECT_EQ(m_session->GetUrlErrorCount(kUrl1), 0);
    for (int i = 0; i < 49; ++i) {
        Deliver(HttpAnswer(0, kUrl1, &garbled));
    }
    EXPECT_EQ(Torrent().GetHttpDown().GetCurrentUrl(), kUrl1);
    Deliver(HttpAnswer(0, kUrl1, &garbled));
    // The fiftieth bad answer in a row moves the torrent to kUrl2, and kUrl1's count starts over.
    EXPECT_EQ(Torrent().GetHttpDown().GetCurrentUrl(), kUrl2);
    EXPECT_EQ(m_session->GetUrlErrorCount(kUrl1), 0);

    // The bad data was reported against the mirror's address.
    std::string source;
    std::string address;
    // The report names the torrent's file and the server address HttpAnswer puts in every answer.
    ASSERT_TRUE(m_session->TakeInvalidSourceReport(source, address));
    EXPECT_EQ(source, "game.pkg,InvalideData");
    EXPECT_EQ(address, "127.0.0.1");
}

TEST_F(SessionPiecesTest, FailedHttpAnswersReleaseThePieceAndCountAgainstTheMirror) {
    struct Case {
        bool blockMode;
        int32_t status;
        bool reported;     // the host is told at once
        bool leavesMirror; // the torrent turns to its next URL at once
    };
    // 408: the worker's mark for a mirror that took the connection and never answered; it counts
    // like bad data towards the host's report.
    for (const Case& c : {Case{false, 100, false, false}, Case{true, 101, false, false},
                          Case{false, 404, true, true}, Case{true, 404, true, true},
                          Case{false, 408, false, true}, Case{true, 408, false, true}}) {
        SCOPED_TRACE(testing::Message() << "block mode " << c.blockMode << ", status " << c.status);
        // Each case needs its own session so the error count starts at zero and kUrl1 is the
        // current URL.
        Build();
        Config()->m_bHttpIsStartBlockDown = c.blockMode;
        const TZK::P2P::GP2PSelection selection = m_download->record->SelectForHttp();
        ASSERT_EQ(selection.m_nStatus, TZK::P2P::P2PSELECT_REQUESTED);
        Torrent().GetStatus().RecordRequest(TzkTorrent_Status::HttpSource(),
                                            uint32_t(selection.m_nPieceIndex), true);
        auto answer = HttpAnswer(uint32_t(selection.m_nPieceIndex), kUrl1);
        // A failed worker answer with the case's HTTP status, from a server address unlike the
        // default, so the report can be seen to use the answer's address.
        answer->m_nResult = TZK::NETWORK::MSG_INVALID;
        answer->m_nHttpStatus = c.status;
        const std::string server = "10.0.0.4";
        answer->m_strServerAddress = server;
        Deliver(std::move(answer));
        EXPECT_FALSE(m_download->record->IsRequested(uint32_t(selection.m_nPieceIndex)));
        EXPECT_FALSE(m_download->file->IsPieceExist(uint32_t(selection.m_nPieceIndex)));
        std::string source;
        std::string address;
        EXPECT_EQ(m_session->TakeInvalidSourceReport(source, address), c.reported);
        if (c.reported) {
            EXPECT_EQ(source, "game.pkg,404");
            EXPECT_EQ(address, server);
        }
        // Whatever the status, one failed outcome is recorded against the HTTP source.
        EXPECT_EQ(Outcomes(TzkTorrent_Status::HttpSource(), 1), 1u);
        // A mirror without the file or one that never answers is left at once; other failures
        // count towards the limit.
        EXPECT_EQ(Torrent().GetHttpDown().GetCurrentUrl(), c.leavesMirror ? kUrl2 : kUrl1);
        // Leaving the mirror clears its count; staying keeps the one failure counted.
        EXPECT_EQ(m_session->GetUrlErrorCount(kUrl1), c.leavesMirror ? 0 : 1);
    }
}

TEST_F(SessionPiecesTest, PeerPiecesAreJoinedFromBlocksAndABadOneIsCollectedAfresh) {
    Config()->m_bP2pIsStartBlockDown = true;
    m_netPeer.SetBlockMode(true);
    // Built with 8192, the block size the send lambda uses; the raw pointer is kept before the
    // plugin is moved into the network peer.
    auto plugin = std::make_unique<TZK::P2P::TzkSmPeice>(8192);
    TZK::P2P::TzkSmPeice* blocks = plugin.get();
    m_netPeer.AddPlugin(std::move(plugin));
    TZK::CORE::TzkDigest peerId;
    peerId.m_digest[0] = 0x42;
    // Registered with the client peer registry and as a source of the torrent, unlike the stranger
    // at the end, whose piece is not stored.
    TZK::P2P::GP2PClientPeerMng::Instance()->EnterIncomingPeer(peerId, kPeerAddress);
    Torrent().GetStatus().AddSource(peerId, kPeerAddress);

    // Sends the request out through the block plugin, so it expects that piece's blocks from the
    // peer.
    const auto request = [&](uint32_t index) {
        auto msg = std::make_unique<TZK::P2P::TzkPeerPieceRequestMsg>();
        msg->m_FileKey = m_download->description.m_fileKey;
        msg->m_nPieceIndex = index;
        msg->m_AddrTo = kPeerAddress;
        blocks->OnSendMsg(std::move(msg), nullptr, nullptr);
    };
    // Cuts a piece into 8192-byte blocks and feeds each as an incoming message from the peer; a
    // full piece makes two blocks.
    const auto send = [&](uint32_t index, const std::string& piece) {
        for (uint32_t offset = 0, block = 0; offset < piece.size(); offset += 8192, ++block) {
            auto msg = std::make_unique<TzkP2PFileBlockResponseMsg>();
            msg->m_FileKey = m_download->description.m_fileKey;
            msg->m_nPieceIndex = index;
            msg->m_nPieceLength = uint32_t(piece.size());
            msg->m_nBlockIndex = block;
            msg->m_Data.assign(piece.begin() + offset,
                               piece.begin() + std::min<size_t>(offset + 8192, piece.size()));
            msg->m_AddrFrom = kPeerAddress;
            m_netPeer.HandleIncoming(std::move(msg));
        }
    };

    request(3);
    send(3, m_download->Piece(3));
    EXPECT_TRUE(m_download->file->IsPieceExist(3));
    EXPECT_EQ(m_download->StoredBytes(3), m_download->Piece(3));
    EXPECT_EQ(Manager()->GetPeerVerifiedTotal(), kPieceSize);
    EXPECT_EQ(Manager()->GetReceivedBytes(), kPieceSize) << "every block counted once";
    EXPECT_TRUE(Torrent().HasFirstPeerPiece());
    EXPECT_EQ(Torrent().GetStatus().GetPeerBytes(), kPieceSize);

    request(2);
    send(2, Garbled(2));
    EXPECT_FALSE(m_download->file->IsPieceExist(2));
    EXPECT_EQ(Outcomes(kPeerAddress, 0), 1u);
    // Received bytes rose by 16384 as the bad piece's blocks came in and fell by the same on the
    // failed check.
    EXPECT_EQ(Manager()->GetReceivedBytes(), kPieceSize) << "exactly the bad piece taken back";
    // Dropped by the handler: asked again, its blocks are collected again.
    request(2);
    send(2, m_download->Piece(2));
    EXPECT_TRUE(m_download->file->IsPieceExist(2));
    // The good piece 2 adds its 16384 to the 16384 of piece 3.
    EXPECT_EQ(Manager()->GetReceivedBytes(), 2 * kPieceSize);

    // A peer this engine does not know delivers nothing.
    auto stranger = HttpAnswer(4, kUrl1);
    // An HTTP answer relabelled as a peer message from an unknown address, handed to the session
    // directly rather than through the network peer.
    stranger->m_nChannel = MSG_CHANNEL_PEER;
    stranger->m_AddrFrom = TzkNetAddress(0x0A00007F, 1);
    m_session->OnMessage(stranger.get(), &m_netPeer);
    EXPECT_FALSE(m_download->file->IsPieceExist(4));
}

TEST_F(SessionPiecesTest, AnswerWhilePausedEndsItsRequestAndGivesItsBytesBack) {
    Config()->m_bHttpIsStartBlockDown = true;
    const TZK::P2P::GP2PSelection selection = m_download->record->SelectForHttp();
    ASSERT_EQ(selection.m_nStatus, TZK::P2P::P2PSELECT_REQUESTED);
    const auto index = uint32_t(selection.m_nPieceIndex);
    HttpBlocks(index);
    const uint64_t received = Manager()->GetReceivedBytes();
    ASSERT_GT(received, 0u) << "block mode counts the blocks as they come";
    // Pausing after the blocks were counted sets up the case where the answer must give them back.
    Manager()->Pause();
    // Room in the pool for the buffer to come back.
    while (TZK::CORE::TzkBufferPool::Shared().GetKeptCount() >=
           TZK::CORE::TzkBufferPool::kMaxKept) {
        // Taking buffers out drops the kept count below kMaxKept, so the returned buffer is kept
        // and the count can grow by one.
        TZK::CORE::TzkBufferPool::Shared().Take(1);
    }
    const size_t kept = TZK::CORE::TzkBufferPool::Shared().GetKeptCount();
    auto answer = HttpAnswer(index, kUrl1);
    // The answer carries the selection's request id, tying it to the request the pause ends.
    answer->m_nRequestId = selection.m_nRequestId;
    Deliver(std::move(answer));
    EXPECT_FALSE(m_download->record->IsRequested(index)) << "the piece can be asked for again";
    EXPECT_FALSE(m_download->file->IsPieceExist(index)) << "nothing is stored while paused";
    // Received bytes fall to 0, since the only bytes counted were these blocks'.
    EXPECT_EQ(Manager()->GetReceivedBytes(), 0u);
    EXPECT_EQ(TZK::CORE::TzkBufferPool::Shared().GetKeptCount(), kept + 1)
        << "the piece's buffer serves the next one";
}

TEST_F(SessionPiecesTest, PieceThatIsPresentLeavesTheFileAlone) {
    // Recording a request first makes the HTTP source exist, so Outcomes finds the outcome the
    // second answer adds.
    Torrent().GetStatus().RecordRequest(TzkTorrent_Status::HttpSource(), 0, true);
    Deliver(HttpAnswer(0, kUrl1));
    const uint64_t verified = Manager()->GetHttpVerifiedTotal();
    Deliver(HttpAnswer(0, kUrl1));
    // The second answer for a stored piece is not verified again, so the total stays as the first
    // left it.
    EXPECT_EQ(Manager()->GetHttpVerifiedTotal(), verified);
    EXPECT_EQ(Outcomes(TzkTorrent_Status::HttpSource(), 5), 1u);
}

TEST_F(SessionPiecesTest, LastPieceWakesTheCheckThreadWhichFinishesTheFile) {
    // The run step applies the check's verdict.
    Manager()->SetInitState(MNG_INITIALISED);
    m_session->StartThreads();
    // Through the session's own network peer, as its HTTP workers deliver.
    for (uint32_t index = 0; index < m_download->package.pieceCount; ++index) {
        // pieceCount is six here, the last being the 1000-byte piece.
        TzkNetPeer::DeliverLocal(m_session->GetNetPeer(), HttpAnswer(index, kUrl1));
    }
    // The check runs on the session's threads, so the test polls the state for up to ten seconds.
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return Torrent().GetStatus().GetState() == TORRENT_VERIFIED; }, 10s));
    EXPECT_EQ(testsupport::ReadFile(m_download->FinalPath()), m_download->package.content);
    // Finishing leaves the content under the final name and removes the .zk data file.
    EXPECT_FALSE(std::filesystem::exists(m_download->DataPath()));
    // The host sees the traffic as the download rate once its first second is complete.
    uint32_t download = 0;
    uint32_t upload = 0;
    // Rates are read until the download rate turns non-zero, for up to three seconds.
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            m_session->GetTransferRates(download, upload);
            return download > 0;
        },
        3s));
}

// The HTTP download workers against a mirror without the file: the 404 reaches the host as an
// invalid source. (In block mode the workers mark a 404 in their answer's status.)
TEST_F(SessionPiecesTest, MirrorWithoutTheFileIsReportedThroughTheWorkers) {
    // An empty root directory, so any file asked of this server is missing.
    testsupport::TempDir root;
    testsupport::NginxServer::Options options;
    options.root = root.path();
    testsupport::NginxServer nginx(options);
    Config()->m_bHttpIsStartBlockDown = true;
    // Starting the threads also starts the HTTP workers, which take the request pushed below.
    m_session->StartThreads();
    auto request = std::make_unique<TZK::P2P::TzkPeerPieceRequestMsg>();
    request->m_nChannel = MSG_CHANNEL_HTTP;
    request->m_FileKey = m_download->description.m_fileKey;
    request->m_nPieceIndex = 1;
    request->m_nPieceSize = kPieceSize;
    request->m_nDataLength = kPieceSize;
    // The request goes straight to the worker queue; missing.pkg is absent from the empty root, so
    // the server answers 404.
    request->m_strUrl = nginx.baseUrl() + "/missing.pkg";
    TZK::NETWORK::TzkHttpTaskQueue::Instance()->Push(std::move(request));
    std::string source;
    std::string address;
    // The report reaches the host through the session, polled for up to five seconds.
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return m_session->TakeInvalidSourceReport(source, address); }, 5s));
    EXPECT_EQ(source, "game.pkg,404");
    EXPECT_EQ(address, "127.0.0.1");
}

} // namespace
