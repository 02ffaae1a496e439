/*
 * Tests session behaviour that needs no download: whether a silent mirror mark outlives its
 * session, the poll code derived from torrent states, and when invalid sources are reported. They
 * also cover how ping results set the upload limit, what happens with no network attached, and how
 * the session's threads start and stop. FakeNetwork records each upload limit and logout and
 * returns fixed rates, and ScriptedProbe answers pings from a queue, so results follow only from
 * the scripted answers. Each test builds its sessions in a fresh temporary directory, with logs
 * under it.
 */
#include "session/TzkSession.h"

#include "TempDir.h"
#include "WaitFor.h"
#include "config/TzkLoadConfig.h"
#include "core/TzkLog.h"
#include "core/TzkThread.h"
#include "http/TzkHttpWorkerPool.h"
#include "http/TzkMirrorTable.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace TZK::CPEER;
using namespace std::chrono_literals;
using TZK::CORE::TzkThread;

namespace {

class FakeNetwork : public TzkSessionNetwork {
public:
    // Limits are kept in the order applied, so a test can compare the whole sequence.
    void SetUploadLimit(uint32_t nBytesPerSecond) override { limits.push_back(nBytesPerSecond); }
    void GetTransferRates(uint32_t& nDownload, uint32_t& nUpload) const override {
        nDownload = 1234;
        nUpload = 56;
    }
    std::string GetTrackerAddress() const override { return tracker; }
    void LogoutTrackers() override { ++logouts; }

    std::vector<uint32_t> limits;
    std::string tracker = "10.0.0.1:8000";
    int logouts = 0;
};

class ScriptedProbe : public TZK::NETWORK::TzkPingI {
public:
    struct Answer {
        bool answered;
        uint32_t averageMs;
    };
    explicit ScriptedProbe(std::deque<Answer> answers) : m_answers(std::move(answers)) {}
    void Reset() override { m_average = 0; }
    // Each ping uses up the next scripted answer and sets the average it reports; once the queue
    // is empty every ping fails and the average stays as it was.
    bool PingFast(const char*) override {
        if (m_answers.empty()) {
            return false;
        }
        const Answer answer = m_answers.front();
        m_answers.pop_front();
        m_average = answer.averageMs;
        return answer.answered;
    }
    uint32_t GetAverage() const override { return m_average; }
    void Cancel() override {}

private:
    std::deque<Answer> m_answers;
    uint32_t m_average = 0;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { TZK::CORE::SetLogDirectory((m_dir / "log").string()); }

    std::unique_ptr<TzkSession> MakeSession() {
        return std::make_unique<TzkSession>("", (m_dir / "download").string(), "1.0.0");
    }

    void AddTorrent(TzkSession& session, const std::string& id, int32_t state) {
        // The file name is "file-" plus the id, which the invalid source reports below show.
        auto torrent = std::make_shared<TzkTorrent>(id, "file-" + id);
        torrent->GetStatus().SetState(state);
        session.GetTorrentManager()->AddTorrent(torrent);
    }

    testsupport::TempDir m_dir;
};

} // namespace

TEST_F(SessionTest, MirrorSilentInOneSessionIsTriedAgainInTheNext) {
    const std::string url = "http://10.9.9.9:8080/game.pkg";
    std::string address;
    {
        auto session = MakeSession();
        // Marked while the first session is alive; the block's end destroys that session before
        // the next is made.
        TZK::NETWORK::TzkMirrorTable::Shared().MarkSilent(url, "10.9.9.9");
        ASSERT_TRUE(TZK::NETWORK::TzkMirrorTable::Shared().IsSilent(url, address));
    }
    auto next = MakeSession();
    // The mark does not carry into the next session, so the mirror is tried again.
    EXPECT_FALSE(TZK::NETWORK::TzkMirrorTable::Shared().IsSilent(url, address));
}

TEST_F(SessionTest, PollCodeFollowsTorrentStatesInTableOrder) {
    struct Case {
        const char* name;
        std::vector<int32_t> states;  // given to torrents "a", "b", "c", ... (table order)
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"empty table", {}, 0},
        {"downloading", {32, 12}, 6},
        {"one awaits its check", {32, 31, 32}, 4},
        {"all verified", {32, 32}, 7},
        {"check failed then load failed", {33, 7}, 12},
        {"load failed then check failed", {7, 33}, 11},
        {"creation failure beats downloading", {12, 4, 16}, 12},
    };
    // A fresh session per case, so torrents from one case never reach the next.
    for (const Case& c : cases) {
        auto session = MakeSession();
        char id = 'a';
        for (int32_t state : c.states) {
            AddTorrent(*session, std::string(1, id++), state);
        }
        // Until the manager is marked initialised the code is 0, whatever the states.
        EXPECT_EQ(session->GetInitFlag(), 0) << c.name << " before initialisation";
        session->GetTorrentManager()->SetInitState(MNG_INITIALISED);
        // The two cases with states 33 and 7 swapped give different codes, so the order of
        // torrents in the table decides.
        EXPECT_EQ(session->GetInitFlag(), c.code) << c.name;
    }
}

TEST_F(SessionTest, InvalidSourcesAreReportedOnceAtTheirLimit) {
    auto session = MakeSession();
    AddTorrent(*session, "file404", 12);
    AddTorrent(*session, "fileSha", 12);
    std::string source;
    std::string address;

    // A first 404 is reported at once, and never again for that address.
    session->AddInvalidSourceInfo("file404", "http://m1/", true);
    // The report joins the torrent's file name with ",404" and gives the address as passed in.
    ASSERT_TRUE(session->TakeInvalidSourceReport(source, address));
    EXPECT_EQ(source, "file-file404,404");
    EXPECT_EQ(address, "http://m1/");
    for (int i = 0; i < 20; ++i) {
        session->AddInvalidSourceInfo("file404", "http://m1/", true);
    }
    // Twenty more 404s from the same address add no report.
    EXPECT_FALSE(session->TakeInvalidSourceReport(source, address));

    // Checksum failures: the first creates the record with count 1, the tenth reports.
    for (int i = 1; i <= 9; ++i) {
        session->AddInvalidSourceInfo("fileSha", "http://m2/", false);
        ASSERT_FALSE(session->TakeInvalidSourceReport(source, address)) << "failure " << i;
    }
    session->AddInvalidSourceInfo("fileSha", "http://m2/", false);
    ASSERT_TRUE(session->TakeInvalidSourceReport(source, address));
    EXPECT_EQ(source, "file-fileSha,InvalideData");
    EXPECT_EQ(address, "http://m2/");

    // A further address of a known file starts at 0 and is reported with its eleventh failure.
    for (int i = 1; i <= 10; ++i) {
        // The m3 count starts at 0, so ten failures stay below the limit that m2 reached with its
        // tenth.
        session->AddInvalidSourceInfo("fileSha", "http://m3/", false);
        ASSERT_FALSE(session->TakeInvalidSourceReport(source, address)) << "failure " << i;
    }
    session->AddInvalidSourceInfo("fileSha", "http://m3/", false);
    ASSERT_TRUE(session->TakeInvalidSourceReport(source, address));
    EXPECT_EQ(address, "http://m3/");
}

TEST_F(SessionTest, PingResultsDriveTheAppliedUploadLimit) {
    auto session = MakeSession();
    FakeNetwork network;
    session->SetNetwork(&network);
    TzkLoadConfig* config = TzkLoadConfig::Instance();
    config->m_vecPingUrl = {"host1", "host2"};
    // Answers are used in order: a ping tries the first host and falls back to the second only
    // when the first is silent, as three limits from five answers show.
    session->SetNetworkProbe(std::make_unique<ScriptedProbe>(std::deque<ScriptedProbe::Answer>{
        {false, 0}, {true, 30},    // the second host answers: fast network
        {true, 150},               // slow network
        {false, 0}, {false, 0},    // nobody answers
    }));

    // Before initialisation no probe runs and no scripted answer is used up.
    session->PingNetWork();
    EXPECT_TRUE(network.limits.empty()) << "no probe before the configuration is loaded";

    session->GetTorrentManager()->SetInitState(MNG_INITIALISED);
    session->PingNetWork();
    session->PingNetWork();
    session->PingNetWork();
    // One limit per ping, from the fast, slow and unanswered results in turn; the session reports
    // the last one applied.
    EXPECT_EQ(network.limits, (std::vector<uint32_t>{168960, 152064, 76800}));
    EXPECT_EQ(session->GetUploadLimitSpeed(), 76800u);

    // Connected to a super node, the upload is never limited.
    config->m_setSuperNode = {"10.0.0.1"};
    session->PingNetWork();
    EXPECT_EQ(network.limits.back(), 0u);

    uint32_t down = 0;
    uint32_t up = 0;
    // Rates come from the network, here the fixed 1234 and 56.
    session->GetTransferRates(down, up);
    EXPECT_EQ(down, 1234u);
    session->OnClientLogout();
    EXPECT_EQ(network.logouts, 1);
}

TEST_F(SessionTest, WithoutNetworkNothingIsApplied) {
    auto session = MakeSession();
    // With no network attached the limit is neither applied nor kept.
    session->SetUploadLimitSpeed(5000);
    EXPECT_EQ(session->GetUploadLimitSpeed(), 0u);
    uint32_t down = 7;
    uint32_t up = 7;
    // Both outputs held 7 beforehand, so the zeros show the call writes them.
    session->GetTransferRates(down, up);
    EXPECT_EQ(down, 0u);
    EXPECT_EQ(up, 0u);
}

TEST_F(SessionTest, RunThreadWaitsForInitialisationAndEndsWhenItFails) {
    const uint32_t before = TzkThread::GetRunningThreadCount();
    auto session = MakeSession();
    const uint32_t built = TzkThread::GetRunningThreadCount();  // the log writer may have started
    session->StartThreads();
    session->StartThreads();  // threads already running are left alone
    // Starting work also starts the HTTP download workers, four by default.
    ASSERT_NE(session->GetNetPeer(), nullptr);
    const uint32_t workers = 4;
    EXPECT_EQ(TZK::NETWORK::TzkHttpWorkerPool::Instance()->GetWorkerCount(), workers);
    // Three session threads, run, check and ping, plus the workers, above the count after
    // construction.
    ASSERT_TRUE(testsupport::WaitFor(
        [&] { return TzkThread::GetRunningThreadCount() == built + 3 + workers; }, 5s));

    // A failed initialisation is what ends the run thread.
    session->GetTorrentManager()->SetInitState(MNG_INIT_FAILED);
    // The run thread ends on its own; check and ping threads keep running.
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return TzkThread::GetRunningThreadCount() == built + 2 + workers; }, 5s));

    const auto start = std::chrono::steady_clock::now();
    // Destroying the session joins all its threads, within a second.
    session.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // Every thread of the session, the log writer included, is gone.
    EXPECT_EQ(TzkThread::GetRunningThreadCount(), before);
}
