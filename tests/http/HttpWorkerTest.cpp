/*
 * Tests the HTTP download worker, its worker pool and its task queue against a local nginx and a
 * scripted one-thread server. Piece requests built by PieceRequest are either pushed onto the
 * process-wide task queue for pool threads or handed to a DirectWorker on the test's thread. Every
 * answer comes back through Answers::Deliver and is inspected once delivery is over. Nginx writes
 * each request's connection number, status, Range header and URI to an access log, which LogLines
 * reads back to see which ranges were asked and over which connections. The pool, task queue and
 * mirror table are process-wide, so tests that use them reset them on the way out.
 */
#include "config/TzkLoadConfig.h"
#include "http/CHttpSocket.h"
#include "http/TzkHttpDownloadWorker.h"
#include "http/TzkHttpTaskQueue.h"
#include "http/TzkHttpWorkerPool.h"
#include "http/TzkMirrorTable.h"
#include "net/messages/TzkP2PFileBlockResponseMsg.h"
#include "net/messages/TzkPeerPieceRequestMsg.h"
#include "net/messages/TzkPeerPieceResponseMsg.h"

#include "Loopback.h"
#include "NginxServer.h"
#include "ScriptedHttpServer.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::ScriptedHttpServer;
using testsupport::TempDir;
using testsupport::WaitFor;
using TZK::CPEER::TzkLoadConfig;
using TZK::NETWORK::TzkHttpDownloadWorker;
using TZK::NETWORK::TzkHttpTaskQueue;
using TZK::NETWORK::TzkHttpWorkerPool;
using TZK::NETWORK::TzkMirrorTable;
using TZK::NETWORK::TzkNetMsgBase;
using TZK::P2P::TzkP2PFileBlockResponseMsg;
using TZK::P2P::TzkPeerPieceRequestMsg;
using TZK::P2P::TzkPeerPieceResponseMsg;
using namespace std::chrono_literals;

constexpr const char* kFileKey = "0123456789abcdef0123456789ABCDEF";
constexpr uint32_t kBlockSize = 8192;
// Larger than the largest piece a wire message carries, and no multiple of the piece sizes used.
constexpr size_t kFileSize = 2 * 1024 * 1024 + 5000;

// Builds an HTTP-channel request for piece index of pieceSize, so the expected bytes start at
// pieceSize * index and run for length bytes, as ExpectServedPiece checks.
std::unique_ptr<TzkPeerPieceRequestMsg> PieceRequest(const std::string& url, uint32_t pieceSize,
                                                     uint32_t index, uint32_t length) {
    auto request = std::make_unique<TzkPeerPieceRequestMsg>();
    request->m_nChannel = TZK::NETWORK::MSG_CHANNEL_HTTP;
    request->m_FileKey.Set(kFileKey);
    request->m_nPieceSize = pieceSize;
    request->m_nPieceIndex = index;
    request->m_nDataLength = length;
    request->m_strUrl = url;
    return request;
}

// What the workers delivered, in arrival order; the owner pointer of the delivery callback.
class Answers {
public:
    // Pool threads may deliver at the same time, so the mutex guards both the list and the count.
    // Every message is kept, but only piece responses raise m_nPieces, so block responses in block
    // mode never satisfy WaitForPieces.
    static void Deliver(void* pOwner, std::unique_ptr<TzkNetMsgBase> pAnswer) {
        auto* self = static_cast<Answers*>(pOwner);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        if (dynamic_cast<TzkPeerPieceResponseMsg*>(pAnswer.get()) != nullptr) {
            ++self->m_nPieces;
        }
        self->m_answers.push_back(std::move(pAnswer));
    }

    size_t PieceCount() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_nPieces;
    }
    // Polls for up to 20 s; false means fewer than n pieces arrived in that time.
    bool WaitForPieces(size_t n) const {
        return WaitFor([&] { return PieceCount() >= n; }, 20s);
    }
    // Only once the workers that deliver here have stopped (or never ran on threads).
    const std::vector<std::unique_ptr<TzkNetMsgBase>>& All() const { return m_answers; }
    // Reads m_answers without the mutex, so like All() it is only for use after delivery has
    // stopped.
    std::vector<const TzkPeerPieceResponseMsg*> Pieces() const {
        std::vector<const TzkPeerPieceResponseMsg*> pieces;
        for (const auto& answer : m_answers) {
            if (const auto* piece = dynamic_cast<const TzkPeerPieceResponseMsg*>(answer.get())) {
                pieces.push_back(piece);
            }
        }
        return pieces;
    }
    // When there is not exactly one piece the EXPECT fails but the test goes on; with none, a
    // default-constructed static response is returned so the caller still gets a valid reference.
    const TzkPeerPieceResponseMsg& OnlyPiece() const {
        const std::vector<const TzkPeerPieceResponseMsg*> pieces = Pieces();
        EXPECT_EQ(1u, pieces.size());
        static const TzkPeerPieceResponseMsg s_none;
        return pieces.empty() ? s_none : *pieces.front();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<TzkNetMsgBase>> m_answers;
    size_t m_nPieces = 0;
};

// The process's pool, started with a number of workers and stopped (queue emptied) at the end.
class RunningPool {
public:
    // The configured thread count is set before StartHttpWorkers, and the tests then expect
    // exactly that many workers; each worker delivers to answers through Answers::Deliver.
    RunningPool(int32_t workers, bool blockMode, Answers& answers) {
        TzkLoadConfig::Instance()->m_nHttpDownThreadNum = workers;
        TzkHttpWorkerPool::Instance()->StartHttpWorkers(blockMode, &answers, &Answers::Deliver);
    }
    // Stopping first means no worker takes a request while the queue is cleared, and clearing
    // leaves nothing queued for the next test that starts the shared pool.
    ~RunningPool() {
        TzkHttpWorkerPool::Instance()->StopHttpWorkers();
        TzkHttpTaskQueue::Instance()->Clear();
    }
    RunningPool(const RunningPool&) = delete;
    RunningPool& operator=(const RunningPool&) = delete;
};

// One worker driven directly on the test's thread: requests are processed in the order given.
struct DirectWorker {
    // The worker gets a queue of its own rather than the shared one; queue is declared before
    // worker, so it is constructed before the worker receives it.
    DirectWorker(bool blockMode, Answers& answers)
        : worker(queue, blockMode, kBlockSize, &answers, &Answers::Deliver) {}
    // Runs on the calling thread, so every answer for the message has been delivered when this
    // returns, and the tests read answers right after.
    bool Process(std::unique_ptr<TzkNetMsgBase> message) {
        return worker.ProcessTask(std::move(message));
    }
    TzkHttpTaskQueue queue;
    TzkHttpDownloadWorker worker;
};

class HttpWorkerNginxTest : public testing::Test {
protected:
    // One temp directory and one nginx serve the whole suite; the file holds 2102152 random bytes
    // from seed 23, kept in s_content to compare pieces against.
    static void SetUpTestSuite() {
        s_dir = new TempDir("quarrow-worker");
        s_content = testsupport::RandomBytes(kFileSize, 23);
        std::filesystem::create_directories(s_dir->path() / "www");
        testsupport::WriteFile(s_dir->path() / "www" / "data.bin", s_content);
        testsupport::NginxServer::Options options;
        options.root = s_dir->path() / "www";
        // The log format "$connection $status "$http_range" $request_uri" lets tests see
        // connection reuse and the exact Range sent; /trickle/ serves the same files throttled by
        // limit_rate 2k.
        options.extraHttpConfig =
            "log_format ranges '$connection $status \"$http_range\" $request_uri';";
        options.extraServerConfig = "access_log " + (s_dir->path() / "ranges.log").string() +
                                    " ranges;\n" + "location /trickle/ { alias " +
                                    (s_dir->path() / "www").string() + "/; limit_rate 2k; }\n";
        s_nginx = new testsupport::NginxServer(options);
    }

    static void TearDownTestSuite() {
        delete s_nginx;
        delete s_dir;
    }

    static std::string Url(const std::string& path) { return s_nginx->baseUrl() + path; }
    static std::string Slice(uint64_t offset, uint32_t length) {
        return s_content.substr(static_cast<size_t>(offset), length);
    }
    static std::string Bytes(const TzkPeerPieceResponseMsg& piece) {
        return {piece.m_Data.begin(), piece.m_Data.end()};
    }

    // Access log lines ("connection status range uri") that mention the text, once n exist.
    static std::vector<std::string> LogLines(const std::string& text, size_t n) {
        std::vector<std::string> lines;
        // The whole log is reread on each poll, since nginx may not have written the line yet;
        // after 5 s the lines found so far are returned, so callers check the count themselves.
        WaitFor(
            [&] {
                lines.clear();
                std::istringstream log(testsupport::ReadFile(s_dir->path() / "ranges.log"));
                for (std::string line; std::getline(log, line);) {
                    if (line.find(text) != std::string::npos) {
                        lines.push_back(line);
                    }
                }
                return lines.size() >= n;
            },
            5s);
        return lines;
    }

    static void ExpectServedPiece(const TzkPeerPieceResponseMsg& piece, const std::string& url,
                                  uint32_t pieceSize, uint32_t length) {
        EXPECT_EQ(206, piece.m_nHttpStatus) << piece.m_nPieceIndex;
        EXPECT_EQ(TZK::NETWORK::MSG_OK, piece.m_nResult);
        EXPECT_EQ(TZK::NETWORK::MSG_CHANNEL_HTTP, piece.m_nChannel);
        EXPECT_STREQ(kFileKey, piece.m_FileKey.GetText());
        EXPECT_EQ("127.0.0.1", piece.m_strServerAddress);
        EXPECT_EQ("127.0.0.1", piece.m_strPeerAddress);
        EXPECT_EQ(url, piece.m_strUrl);
        // uint64_t{pieceSize} widens before the multiply so the offset cannot wrap at 32 bits;
        // piece 87 of 24000 bytes starts at 2088000.
        EXPECT_TRUE(Bytes(piece) == Slice(uint64_t{pieceSize} * piece.m_nPieceIndex, length))
            << "piece " << piece.m_nPieceIndex << " differs";
    }

    static TempDir* s_dir;
    static testsupport::NginxServer* s_nginx;
    static std::string s_content;
};

TempDir* HttpWorkerNginxTest::s_dir = nullptr;
testsupport::NginxServer* HttpWorkerNginxTest::s_nginx = nullptr;
std::string HttpWorkerNginxTest::s_content;

TEST_F(HttpWorkerNginxTest, ParallelWorkersDeliverEveryPieceExactly) {
    constexpr uint32_t kPieceSize = 65536;
    // 2102152 bytes in 65536-byte pieces: 32 full pieces cover 2097152, so pieceCount is 33 and
    // lastLength is 2102152 mod 65536 = 5000.
    const auto pieceCount = static_cast<uint32_t>((kFileSize + kPieceSize - 1) / kPieceSize);
    const auto lastLength = static_cast<uint32_t>(kFileSize % kPieceSize);
    const std::string url = Url("/data.bin?parallel");
    Answers answers;
    {
        RunningPool pool(4, false, answers);
        // Asserted before queuing anything, so a wrong worker count ends the test with nothing
        // pushed.
        ASSERT_EQ(4u, TzkHttpWorkerPool::Instance()->GetWorkerCount());
        for (uint32_t index = 0; index < pieceCount; ++index) {
            TzkHttpTaskQueue::Instance()->Push(PieceRequest(
                url, kPieceSize, index, index + 1 == pieceCount ? lastLength : kPieceSize));
        }
        // The pool's scope ends right after the wait, so workers are stopped before Pieces() and
        // All() read the answers without the lock.
        ASSERT_TRUE(answers.WaitForPieces(pieceCount));
    }
    std::set<uint32_t> indices;
    for (const TzkPeerPieceResponseMsg* piece : answers.Pieces()) {
        indices.insert(piece->m_nPieceIndex);
        ExpectServedPiece(*piece, url, kPieceSize,
                          piece->m_nPieceIndex + 1 == pieceCount ? lastLength : kPieceSize);
    }
    // The set reaches pieceCount only if no index is missing; with All().size() also equal to
    // pieceCount, no piece was delivered twice.
    EXPECT_EQ(pieceCount, indices.size());
    EXPECT_EQ(pieceCount, answers.All().size()) << "no block responses in normal mode";
    // Piece 0 asks for its range too: no answer streams the whole file.
    const std::vector<std::string> log = LogLines("?parallel", pieceCount);
    // A 200 line would mean a request sent without Range got the whole file back.
    EXPECT_EQ(0, std::count_if(log.begin(), log.end(), [](const std::string& line) {
                  return line.find(" 200 ") != std::string::npos;
              }));
    // Exactly one line carries the first piece's range, so piece 0 was asked once, with
    // bytes=0-65535.
    EXPECT_EQ(1, std::count_if(log.begin(), log.end(), [](const std::string& line) {
                  return line.find(" 206 \"bytes=0-65535\"") != std::string::npos;
              }));
}

TEST_F(HttpWorkerNginxTest, OneWorkerKeepsItsConnectionForTheNextPieces) {
    // The first kept requests may share one connection; request kept + 1 must open another.
    const int kept = TZK::NETWORK::CHttpSocket::kMaxRequestsPerConnection;
    Answers answers;
    DirectWorker direct(false, answers);
    const std::string url = Url("/data.bin?keep");
    // Indices 1 to kept + 1 of 4096-byte pieces all lie inside the file; they run one after
    // another on this thread, so the log lines come in request order.
    for (int index = 1; index <= kept + 1; ++index) {
        direct.Process(PieceRequest(url, 4096, static_cast<uint32_t>(index), 4096));
    }
    ASSERT_EQ(static_cast<size_t>(kept + 1), answers.Pieces().size());
    const std::vector<std::string> log = LogLines("?keep", kept + 1);
    ASSERT_EQ(static_cast<size_t>(kept + 1), log.size());
    std::vector<std::string> connections;
    connections.reserve(log.size());
    for (const std::string& line : log) {
        // The first field of each line is nginx's connection number.
        connections.push_back(line.substr(0, line.find(' ')));
    }
    // end() - 1 leaves out the last request; each of the first kept lines must name the first
    // line's connection.
    EXPECT_EQ(kept, std::count(connections.begin(), connections.end() - 1, connections.front()))
        << "the first requests share one connection";
    EXPECT_NE(connections.front(), connections.back()) << "a connection serves a bounded number";
}

TEST(HttpWorker, KeptConnectionClosedByTheMirrorIsReplaced) {
    // Keeps the connection open by its answer, then closes it anyway.
    ScriptedHttpServer server({{"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 10-14/100\r\n"
                                "Content-Length: 5\r\n\r\nhello",
                                false}});
    Answers answers;
    DirectWorker direct(false, answers);
    // Both requests ask piece 2 of size 5, bytes 10-14, matching the script's Content-Range. The
    // server closes after each answer though its headers keep the connection, so the second
    // request meets a closed connection and still has to end in a 206; two recorded requests mean
    // two connections.
    for (int i = 0; i < 2; ++i) {
        direct.Process(PieceRequest(server.url("/f.bin"), 5, 2, 5));
    }
    const std::vector<const TzkPeerPieceResponseMsg*> pieces = answers.Pieces();
    ASSERT_EQ(2u, pieces.size());
    for (const TzkPeerPieceResponseMsg* piece : pieces) {
        EXPECT_EQ(206, piece->m_nHttpStatus);
        EXPECT_EQ("127.0.0.1", piece->m_strPeerAddress);
    }
    EXPECT_EQ(2u, server.requests().size());
}

// blocks lists the block lengths expected for the piece, in order.
struct BlockCase {
    uint32_t pieceSize;
    uint32_t index;
    uint32_t length;
    std::vector<uint32_t> blocks;
};

TEST_F(HttpWorkerNginxTest, BlockModeReportsEachBlockBeforeThePiece) {
    // For 20000 bytes: two 8192-byte blocks and 20000 - 16384 = 3616. Piece 87 of 24000 starts at
    // 2088000, where only 2102152 - 2088000 = 14152 bytes remain, giving blocks of 8192 and 5960.
    const std::vector<BlockCase> cases = {
        {16384, 2, 16384, {8192, 8192}},       // a multiple of the block size: no short block
        {20000, 4, 20000, {8192, 8192, 3616}}, // last block = length mod block size
        {24000, 87, 14152, {8192, 5960}},      // the file's last piece, shorter than its size
        {8192, 0, 8192, {8192}},               // piece 0
    };
    const std::string url = Url("/data.bin?blocks");
    for (const BlockCase& c : cases) {
        Answers answers;
        // A fresh Answers and worker per case, so all holds only this case's answers.
        DirectWorker direct(true, answers);
        EXPECT_TRUE(direct.Process(PieceRequest(url, c.pieceSize, c.index, c.length)));
        const auto& all = answers.All();
        ASSERT_EQ(c.blocks.size() + 1, all.size()) << "piece " << c.index;
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            // Block responses come first and in block order; each reports its length but carries
            // no data, which arrives whole in the final piece response.
            const auto* block = dynamic_cast<const TzkP2PFileBlockResponseMsg*>(all[i].get());
            ASSERT_NE(nullptr, block) << "answer " << i << " of piece " << c.index;
            EXPECT_EQ(c.blocks[i], block->GetBlockLength());
            EXPECT_TRUE(block->m_Data.empty());
            EXPECT_EQ(i, block->m_nBlockIndex);
            EXPECT_EQ(c.index, block->m_nPieceIndex);
            EXPECT_EQ(c.length, block->m_nPieceLength);
            EXPECT_EQ(TZK::NETWORK::MSG_CHANNEL_HTTP, block->m_nChannel);
            EXPECT_STREQ(kFileKey, block->m_FileKey.GetText());
        }
        const auto* piece = dynamic_cast<const TzkPeerPieceResponseMsg*>(all.back().get());
        ASSERT_NE(nullptr, piece) << "the piece response comes last";
        EXPECT_EQ(c.index, piece->m_nPieceIndex);
        ExpectServedPiece(*piece, url, c.pieceSize, c.length);
    }
    // Cases run in order, so log[2] is piece 87: bytes 2088000 to 2088000 + 14152 - 1 = 2102151,
    // the file's last byte; log[3] is piece 0.
    const std::vector<std::string> log = LogLines("?blocks", cases.size());
    ASSERT_EQ(cases.size(), log.size());
    EXPECT_NE(std::string::npos, log[2].find(" 206 \"bytes=2088000-2102151\" "));
    EXPECT_NE(std::string::npos, log[3].find(" 206 \"bytes=0-8191\" "));
}

TEST_F(HttpWorkerNginxTest, BodyFarSlowerThanTheOtherMirrorsIsGivenUpAndItsMirrorLeft) {
    // The table is the one the worker consults, so it is cleared before and after to keep other
    // tests' mirrors out.
    TzkMirrorTable& mirrors = TzkMirrorTable::Shared();
    mirrors.Clear();
    // Another mirror of the package delivered at 100 MB/s.
    const std::string fast = "http://10.9.9.9/data.bin";
    mirrors.Begin({fast}, "");
    // Finish records the other mirror at 100000000 bytes per second, so the throttled /trickle/
    // body is far slower than the best other mirror.
    mirrors.Finish(fast, 100000000, 1000, true);
    Answers answers;
    DirectWorker direct(false, answers);
    const std::string url = Url("/trickle/data.bin?slow");
    // 65536 bytes at limit_rate 2k would take about 32 s; the worker has to give up sooner and
    // mark the mirror silent.
    direct.Process(PieceRequest(url, 65536, 1, 65536));
    const TzkPeerPieceResponseMsg& piece = answers.OnlyPiece();
    EXPECT_EQ(TzkHttpDownloadWorker::kStatusNoAnswer, piece.m_nHttpStatus)
        << "a trickle is left like a mirror that never answers";
    EXPECT_EQ(TZK::NETWORK::MSG_INVALID, piece.m_nResult);
    std::string address;
    EXPECT_TRUE(mirrors.IsSilent(url, address));
    EXPECT_EQ("127.0.0.1", address);
    mirrors.Clear();
}

TEST_F(HttpWorkerNginxTest, NotFoundIsNotRetried) {
    struct Case {
        bool blockMode;
        int32_t status;
        const char* path;
    };
    // Both modes ask piece 3 of 65536 bytes from a path nginx does not have; the answer must come
    // after one request, with status 404.
    for (const Case& c :
         {Case{false, 404, "/missing-normal.bin"}, Case{true, 404, "/missing-block.bin"}}) {
        Answers answers;
        DirectWorker direct(c.blockMode, answers);
        direct.Process(PieceRequest(Url(c.path), 65536, 3, 65536));
        const TzkPeerPieceResponseMsg& piece = answers.OnlyPiece();
        EXPECT_EQ(c.status, piece.m_nHttpStatus) << c.path;
        EXPECT_EQ(TZK::NETWORK::MSG_INVALID, piece.m_nResult);
        EXPECT_EQ(3u, piece.m_nPieceIndex);
        EXPECT_EQ("127.0.0.1", piece.m_strServerAddress) << "the failure names the mirror";
        EXPECT_EQ("127.0.0.1", piece.m_strPeerAddress);
        EXPECT_EQ(Url(c.path), piece.m_strUrl);
        // Normal mode carries no data; block mode the requested length, not to be used.
        EXPECT_EQ(c.blockMode ? 65536u : 0u, piece.m_Data.size());
        // Every attempt is over when Process returns, so its log line is already written.
        EXPECT_EQ(1u, LogLines(c.path, 1).size()) << "one request only";
    }
}

TEST_F(HttpWorkerNginxTest, PiecesLargerThanOneMessageAreFetchedUpToTheLargestPieceSize) {
    const uint32_t max = TzkHttpDownloadWorker::GetMaxDataLength();
    // 16777216 is 16 MiB, the largest piece the worker accepts.
    ASSERT_EQ(16777216u, max);
    constexpr uint32_t kTwoMiB = 2097152; // more than one wire message holds
    struct Case {
        bool blockMode;
        uint32_t length;
        int32_t status;
    };
    // 2 MiB pieces are within the limit and fetched whole in both modes; max + 1, 0xFFFFFFFF and 0
    // are refused before any request is sent, with the status given per case.
    for (const Case& c :
         {Case{false, kTwoMiB, 206}, Case{true, kTwoMiB, 206}, Case{false, max + 1, 100},
          Case{true, max + 1, 101}, Case{false, 0xFFFFFFFFu, 100}, Case{false, 0, 100}}) {
        Answers answers;
        DirectWorker direct(c.blockMode, answers);
        const std::string url = Url("/data.bin?length=" + std::to_string(c.length));
        direct.Process(PieceRequest(url, kTwoMiB, 0, c.length));
        const TzkPeerPieceResponseMsg& piece = answers.OnlyPiece();
        EXPECT_EQ(c.status, piece.m_nHttpStatus) << c.length;
        if (c.status == 206) {
            EXPECT_TRUE(Bytes(piece) == Slice(0, kTwoMiB));
        } else {
            EXPECT_EQ(TZK::NETWORK::MSG_INVALID, piece.m_nResult);
            EXPECT_TRUE(piece.m_Data.empty());
            EXPECT_EQ(1u, answers.All().size()) << "no block answers for a refused length";
        }
    }
    // Only the two 2 MiB cases reach nginx, so exactly two lines carry "?length=".
    EXPECT_EQ(2u, LogLines("?length=", 2).size()) << "refused lengths never reach the mirror";
}

TEST(HttpWorker, FailedRequestIsTriedThreeTimesThenAnswered) {
    ScriptedHttpServer server(
        {{"HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n", false}});
    struct Case {
        bool blockMode;
        std::string url;
        int32_t status;
        size_t requests;
    };
    // FreeTcpPort gives a port with no listener, so every connect is refused.
    const std::string refused = "http://127.0.0.1:" + std::to_string(testsupport::FreeTcpPort());
    // server.requests() grows across cases, since one server serves them all: 3 after the
    // normal-mode case, 6 after block mode's three more, and still 6 after the refused case, which
    // never reaches it.
    for (const Case& c :
         {Case{false, server.url("/a.bin"), 100, 3}, Case{true, server.url("/b.bin"), 101, 6},
          Case{false, refused + "/c.bin", 100, 6}}) {
        Answers answers;
        DirectWorker direct(c.blockMode, answers);
        const auto start = std::chrono::steady_clock::now();
        direct.Process(PieceRequest(c.url, 1000, 2, 1000));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_GE(elapsed, 200ms) << c.url << ": two pauses of 100 ms between three attempts";
        EXPECT_EQ(c.requests, server.requests().size()) << c.url;
        const TzkPeerPieceResponseMsg& piece = answers.OnlyPiece();
        EXPECT_EQ(c.status, piece.m_nHttpStatus) << c.url;
        EXPECT_EQ(TZK::NETWORK::MSG_INVALID, piece.m_nResult);
        EXPECT_EQ("127.0.0.1", piece.m_strServerAddress);
        EXPECT_EQ(c.url, piece.m_strUrl);
    }
}

TEST(HttpWorker, MirrorThatNeverAnswersIsGivenUpAfterOneAttempt) {
    for (const bool blockMode : {false, true}) {
        // The empty answer held open means the request is read but no byte and no close ever comes
        // back.
        ScriptedHttpServer server({{"", true}});  // takes the request, then stays silent
        Answers answers;
        DirectWorker direct(blockMode, answers);
        const auto start = std::chrono::steady_clock::now();
        direct.Process(PieceRequest(server.url("/f.bin"), 1000, 2, 1000));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed, 5s) << "the header wait, not three 15 s receive time-outs";
        EXPECT_EQ(1u, server.requests().size()) << "asking again cannot help";
        const TzkPeerPieceResponseMsg& piece = answers.OnlyPiece();
        EXPECT_EQ(TzkHttpDownloadWorker::kStatusNoAnswer, piece.m_nHttpStatus);
        EXPECT_EQ(TZK::NETWORK::MSG_INVALID, piece.m_nResult);
        EXPECT_EQ("127.0.0.1", piece.m_strServerAddress) << "the failure names the mirror";

        // Requests already queued for that mirror fail at once instead of waiting again.
        Answers later;
        // A second worker with its own queue and answers asks another file on the same server; it
        // must fail at once without sending, so the silent mark outlives the first worker.
        DirectWorker next(blockMode, later);
        const auto again = std::chrono::steady_clock::now();
        next.Process(PieceRequest(server.url("/g.bin"), 1000, 3, 1000));
        EXPECT_LT(std::chrono::steady_clock::now() - again, 1s);
        EXPECT_EQ(1u, server.requests().size()) << "nothing more is sent to a silent mirror";
        EXPECT_EQ(TzkHttpDownloadWorker::kStatusNoAnswer, later.OnlyPiece().m_nHttpStatus);
        EXPECT_EQ("127.0.0.1", later.OnlyPiece().m_strServerAddress);
    }
}

TEST(HttpWorker, OnlyPieceRequestsAreProcessed) {
    Answers answers;
    DirectWorker direct(false, answers);
    // A null message and a non-request message are both refused with false, and neither produces
    // an answer.
    EXPECT_FALSE(direct.Process(nullptr));
    EXPECT_FALSE(direct.Process(std::make_unique<TzkPeerPieceResponseMsg>()));
    EXPECT_TRUE(answers.All().empty());
}

TEST(HttpWorkerPool, NonRequestMessageInTheQueueIsDroppedUnanswered) {
    ScriptedHttpServer server({{"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 10-14/100\r\n"
                                "Content-Length: 5\r\n\r\nhello",
                                false}});
    Answers answers;
    {
        RunningPool pool(1, false, answers);
        // The block response is queued ahead of the request; the pool must drop it and still serve
        // the request behind it.
        TzkHttpTaskQueue::Instance()->Push(std::make_unique<TzkP2PFileBlockResponseMsg>());
        TzkHttpTaskQueue::Instance()->Push(PieceRequest(server.url("/f.bin"), 5, 2, 5));
        ASSERT_TRUE(answers.WaitForPieces(1));
    }
    // One answer after the pool stopped shows the dropped message got none.
    ASSERT_EQ(1u, answers.All().size());
    EXPECT_EQ("hello",
              std::string(answers.OnlyPiece().m_Data.begin(), answers.OnlyPiece().m_Data.end()));
    EXPECT_EQ(0u, TzkHttpTaskQueue::Instance()->Size());
}

TEST(HttpWorkerPool, StopEndsAStalledRequestAtOnce) {
    // The mirror takes the request and never answers: the worker waits in its receive.
    ScriptedHttpServer server({{"", true}});
    Answers answers;
    // The pool stays in scope, so its destructor stops the workers again after the explicit stop
    // below.
    RunningPool pool(2, false, answers);
    TzkHttpTaskQueue::Instance()->Push(PieceRequest(server.url("/f.bin"), 1000, 1, 1000));
    // Waiting until the server holds the request puts the worker inside its receive when the stop
    // comes.
    ASSERT_TRUE(WaitFor([&] { return server.requests().size() == 1; }, 5s));
    const auto start = std::chrono::steady_clock::now();
    TzkHttpWorkerPool::Instance()->StopHttpWorkers();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "not the 15 s receive time-out";
    EXPECT_EQ(0u, TzkHttpWorkerPool::Instance()->GetWorkerCount());
    EXPECT_EQ(1u, server.requests().size()) << "no further attempt once stopping";
    EXPECT_EQ(100, answers.OnlyPiece().m_nHttpStatus) << "the piece is released by its answer";
}

TEST(HttpWorkerPool, SecondStartKeepsTheRunningWorkers) {
    Answers answers;
    RunningPool pool(2, false, answers);
    // Raising the configured count after the start: a second StartHttpWorkers returns 1 and leaves
    // the 2 running workers as they are.
    TzkLoadConfig::Instance()->m_nHttpDownThreadNum = 5;
    EXPECT_EQ(1,
              TzkHttpWorkerPool::Instance()->StartHttpWorkers(false, &answers, &Answers::Deliver));
    EXPECT_EQ(2u, TzkHttpWorkerPool::Instance()->GetWorkerCount());
}

TEST(HttpTaskQueue, WaitingTakerWakesForAPushAndForItsStop) {
    TzkHttpTaskQueue queue;
    EXPECT_EQ(nullptr, queue.TryPop());
    std::atomic<bool> stop{false};
    std::unique_ptr<TzkNetMsgBase> taken;
    // The taker may begin waiting before or after the push; either way it must end holding the
    // message.
    std::thread taker([&] { taken = queue.WaitPop(stop); });
    queue.Push(std::make_unique<TzkPeerPieceRequestMsg>());
    taker.join();
    ASSERT_NE(nullptr, taken);

    // none starts non-null, so a nullptr afterwards shows WaitPop returned nothing.
    std::unique_ptr<TzkNetMsgBase> none = std::make_unique<TzkPeerPieceRequestMsg>();
    std::thread stopped([&] { none = queue.WaitPop(stop); });
    // The flag is set before the wake, so a waiter woken by WakeWaiters finds stop already true.
    stop = true;
    queue.WakeWaiters();
    stopped.join();
    EXPECT_EQ(nullptr, none);

    queue.Push(std::make_unique<TzkPeerPieceRequestMsg>());
    queue.Push(std::make_unique<TzkPeerPieceResponseMsg>());
    EXPECT_EQ(2u, queue.Size());
    // The request, pushed first, is the first popped.
    EXPECT_EQ(TZK::NETWORK::ID_OF_NET_MSG_PEER_PIECE_REQUEST, queue.TryPop()->GetMsgId());
    queue.Clear();
    EXPECT_EQ(0u, queue.Size());
}

TEST(HttpTaskQueue, WithdrawnRequestsLeaveAndAFullQueueRefuses) {
    TzkHttpTaskQueue queue;
    for (uint32_t index = 0; index < 4; ++index) {
        auto request = std::make_unique<TzkPeerPieceRequestMsg>();
        request->m_nPieceIndex = index;
        // The second argument tags each request with 100 + index.
        ASSERT_TRUE(queue.Push(std::move(request), 100 + index));
    }
    // Withdrawing tags 101 and 103 removes pieces 1 and 3; 0 and 999 match no queued tag, leaving
    // pieces 0 and 2 in push order.
    queue.Withdraw({101, 103, 0, 999});
    std::vector<uint32_t> left;
    while (auto msg = queue.TryPop()) {
        left.push_back(static_cast<TzkPeerPieceRequestMsg&>(*msg).m_nPieceIndex);
    }
    EXPECT_EQ(left, (std::vector<uint32_t>{0, 2}));

    // Fills the queue to kCapacity; one more push is refused and the size stays at the capacity.
    for (size_t i = 0; i < TzkHttpTaskQueue::kCapacity; ++i) {
        ASSERT_TRUE(queue.Push(std::make_unique<TzkPeerPieceRequestMsg>(), 0));
    }
    EXPECT_FALSE(queue.Push(std::make_unique<TzkPeerPieceRequestMsg>(), 0));
    EXPECT_EQ(queue.Size(), TzkHttpTaskQueue::kCapacity);
}

} // namespace
