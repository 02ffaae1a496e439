// The manager's run step over a real download folder: a new file is created, its torrent steps
// to HTTP downloading without any tracker, pausing withdraws what was asked; and what the host
// status poll reads of the torrents.
#include "torrent/TzkTorrent_Manager.h"

#include "config/TzkLoadConfig.h"
#include "http/TzkHttpTaskQueue.h"
#include "net/messages/TzkPeerPieceRequestMsg.h"
#include "storage/GP2PFileInfo.h"

#include "LogCapture.h"
#include "StorageFixtures.h"
#include "TempDir.h"
#include "TorrentRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <ostream>

using namespace TZK::CPEER;

namespace {

// Only ever compared with the URL of queued requests; nothing in these tests reads from it.
constexpr const char* kUrl = "http://127.0.0.1:1/game.bin";

// Each test gets a fresh temporary folder, a generated package with its description, peer and file
// managers, and a manager whose clock reads nowMs, so time moves only when RunSteps advances it.
class TorrentRunTest : public ::testing::Test {
protected:
    // Members are built in declaration order. package must come before description, which is built
    // from it, and peers must come before downFiles, which takes its address; the member list
    // below keeps both orders.
    TorrentRunTest()
        : package(storagetest::MakePackageFile(8192, 1024, 3)),
          description(torrenttest::DescriptionOf(package, "game.bin")),
          peers(storagetest::PeerId(0xEE)), downFiles(&peers) {}

    // The configuration singleton is filled before the manager exists: mixed mode and one HTTP
    // seed for the package id. Tests that need other settings change them after SetUp and before
    // they load a torrent.
    void SetUp() override {
        // Set for the whole test and removed again in TearDown, so no test leaves it behind.
        setenv("QUARROW_DIALOG_COMMAND", "true", 1);
        TzkLoadConfig* config = TzkLoadConfig::Instance();
        config->SetClientConfigPath((dir / "ClientConfig.xml").string());
        config->m_nP2pHttpMixedDownMode = DOWN_MODE_MIXED;
        // Keyed by the file id text. A file with no entry here has no mirror, as the no-mirror
        // test shows by clearing the map.
        config->m_mapHttpSeed[package.id.GetText()] = {kUrl};
        // The HTTP queue is process-wide, so it is emptied here and requests counted later can
        // only come from this test.
        TZK::NETWORK::TzkHttpTaskQueue::Instance()->Clear();

        manager = std::make_unique<TzkTorrent_Manager>((dir / "down").string());
        manager->SetFileManagers(&files, &downFiles);
        manager->SetPeerMng(&peers);
        // The probe always answers with the largest uint64_t, so free space never stops these
        // runs. The full-disk test makes its writes fail instead.
        manager->SetFreeSpaceProbe(
            [](const std::string&) { return std::numeric_limits<uint64_t>::max(); });
        // The lambda reads nowMs through this, so the manager sees exactly the time RunSteps has
        // moved, 5 ms per step.
        manager->SetClock([this] { return nowMs; });
    }

    // The manager is destroyed first, while the queue and configuration singletons its steps used
    // still exist. The singletons are then destroyed so the next SetUp starts from new instances.
    void TearDown() override {
        manager.reset();
        TZK::NETWORK::TzkHttpTaskQueue::DestroyInstance();
        TzkLoadConfig::DestroyInstance();
        unsetenv("QUARROW_DIALOG_COMMAND");
    }

    // Initialised with one new file, as the configuration thread leaves it.
    TzkTorrentMngBase::TorrentPtr StartWithOneNewFile() {
        // The totals start from the size of the one package this helper loads.
        manager->ResetTotals(static_cast<uint64_t>(package.Size()));
        auto torrent = manager->LoadTorrent(description, "");
        // A newly loaded torrent waits in the create queue until a manager step makes its file.
        EXPECT_EQ(torrent->GetStatus().GetState(), TORRENT_FILE_QUEUED);
        // The manager is marked initialised before StartDownload, as the configuration thread
        // would leave it.
        manager->SetInitState(MNG_INITIALISED);
        manager->StartDownload();
        return torrent;
    }

    // Each Run is followed by a 5 ms clock move, and the state is read after the step. So entry 0
    // is the state after the first Run, not before it.
    std::vector<int32_t> RunSteps(const TzkTorrentMngBase::TorrentPtr& torrent, int n) {
        std::vector<int32_t> states;
        for (int i = 0; i < n; ++i) {
            manager->Run();
            nowMs += 5;
            states.push_back(torrent->GetStatus().GetState());
        }
        return states;
    }

    // Pops every queued message, expects each to be a piece request for url, and counts them.
    // Calling it empties the queue, so a second call returns 0 unless steps ran in between.
    size_t QueuedHttpRequests(const char* url) {
        size_t n = 0;
        // The loop ends when TryPop yields a pointer that tests false, which means the queue is
        // empty.
        while (auto msg = TZK::NETWORK::TzkHttpTaskQueue::Instance()->TryPop()) {
            auto* request = dynamic_cast<TZK::P2P::TzkPeerPieceRequestMsg*>(msg.get());
            EXPECT_TRUE(request != nullptr && request->m_strUrl == url);
            ++n;
        }
        return n;
    }

    // Declared first, so capture is running before every other member is built and until after all
    // of them are destroyed.
    LogCapture log;
    testsupport::TempDir dir;
    storagetest::PackageFile package;
    TzkFileDescription description;
    TZK::P2P::GP2PClientPeerMng peers;
    TZK::P2P::GP2PFileMng files;
    TZK::P2P::GP2PDownFileMng downFiles;
    // Fake clock in milliseconds, read through the lambda given in SetUp; only its advances matter
    // here.
    uint64_t nowMs = 1000000;
    std::unique_ptr<TzkTorrent_Manager> manager;
};

TEST_F(TorrentRunTest, WithoutTrackerOrNatServersTheFileIsFetchedOverHttp) {
    auto torrent = StartWithOneNewFile();
    // NAT check without servers, file creation, then 0 -> 16 -> 19 -> 29 and one request a step.
    EXPECT_EQ(RunSteps(torrent, 6), (std::vector<int32_t>{2, 16, 19, 29, 29, 29}));
    // The first step finishes the NAT check even though no servers are configured.
    EXPECT_EQ(manager->GetNatCheckState(), NAT_CHECK_DONE);
    // The download state was reached at step four and held for three steps, yet only two requests
    // are queued, because the download record allows two open HTTP requests.
    EXPECT_EQ(QueuedHttpRequests(kUrl), 2u);
    EXPECT_EQ(torrent->GetHttpDown().GetCurrentUrl(), kUrl);
    // Empty because the file has a mirror; the no-mirror test below shows the filled text.
    EXPECT_EQ(manager->GetNoHttpSourceText(), "");

    const std::vector<std::string> lines = log.Finish();
    // The NAT error is logged exactly once, although six steps ran.
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "TZK::CPEER::TzkTorrent_Manager::CheckNatType error=NAT error.NAT "
                         "Count[0] Server < 2"),
              1);
}

TEST_F(TorrentRunTest, QueuedFilesAreMadeManyInOneStep) {
    // The totals start at zero here because twelve other files are loaded instead of the fixture
    // package.
    manager->ResetTotals(0);
    std::vector<TzkTorrentMngBase::TorrentPtr> torrents;
    std::vector<storagetest::PackageFile> packages;
    for (unsigned i = 0; i < 12; ++i) {
        packages.push_back(storagetest::MakePackageFile(3000 + i, 1024, 10 + i));
        const TzkFileDescription file =
            torrenttest::DescriptionOf(packages.back(), "f" + std::to_string(i) + ".bin");
        // Each file gets its own seed entry under its own file key, so none of them lacks a
        // mirror.
        TzkLoadConfig::Instance()->m_mapHttpSeed[file.m_fileKey.GetText()] = {kUrl};
        torrents.push_back(manager->LoadTorrent(file, ""));
    }
    // All twelve are waiting to be created before any step runs.
    ASSERT_EQ(manager->GetCreateQueueSize(), 12u);
    manager->SetInitState(MNG_INITIALISED);
    manager->StartDownload();
    // Only the steps matter here; the states returned for the first torrent are not checked.
    RunSteps(torrents.front(), 2); // the NAT check, then the main step
    EXPECT_EQ(manager->GetCreateQueueSize(), 0u)
        << "one file a step held many small files to a hundred a second";
    // Every file, not only the first, is registered with the file manager after the second step.
    for (const auto& torrent : torrents) {
        EXPECT_TRUE(files.HasP2PFile(torrent->GetFileDescription().m_fileKey));
    }
}

TEST_F(TorrentRunTest, PauseWithdrawsRequestsAndStopsStepsUntilResumed) {
    auto torrent = StartWithOneNewFile();
    // Five steps are enough to reach the two-request limit, as the first test showed.
    RunSteps(torrent, 5);
    ASSERT_EQ(QueuedHttpRequests(kUrl), 2u);
    TZK::P2P::GP2PDownFileMng::DownFilePtr record;
    ASSERT_TRUE(downFiles.GetDownFile(package.id, record));
    ASSERT_EQ(record->GetOpenHttpRequests(), 2u);

    // Pause by itself is not checked; the effects are checked after the following steps.
    manager->Pause();
    RunSteps(torrent, 3);
    EXPECT_EQ(record->GetOpenHttpRequests(), 0u);
    // The requests left the shared queue as well, not only the record's open count.
    EXPECT_EQ(QueuedHttpRequests(kUrl), 0u);
    TzkSourceRecord http;
    ASSERT_TRUE(torrent->GetStatus().HasSource(TzkTorrent_Status::HttpSource(), http));
    // Each of the two withdrawn requests is recorded as a paused outcome on the HTTP source.
    EXPECT_EQ(http.m_Outcomes[OUTCOME_PAUSED], 2u);
    EXPECT_EQ(torrent->GetStatus().GetTotalSpeed(), 0u);
    EXPECT_TRUE(manager->GetOverview().m_bPaused);

    // One step after resuming is enough to fill both slots again.
    manager->Resume();
    RunSteps(torrent, 1);
    EXPECT_EQ(QueuedHttpRequests(kUrl), 2u);
    EXPECT_FALSE(manager->GetOverview().m_bPaused);
}

TEST_F(TorrentRunTest, FileWithoutMirrorsIsNamedAndNeverRequested) {
    // Cleared after SetUp, so the fixture package is loaded with no mirror at all.
    TzkLoadConfig::Instance()->m_mapHttpSeed.clear();
    auto torrent = StartWithOneNewFile();
    RunSteps(torrent, 6);
    // Any popped request would fail the empty-URL check, so zero here means nothing was queued at
    // all.
    EXPECT_EQ(QueuedHttpRequests(""), 0u);
    // The text names each file without a source as its id after the prefix, ending with a newline.
    EXPECT_EQ(manager->GetNoHttpSourceText(),
              std::string("FileId(MD5):") + package.id.GetText() + "\n");
    // The invalid-URL line is written once, not on every pass.
    const std::vector<std::string> lines = log.Finish();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("HTTP file url is Invalid") != std::string::npos;
                            }),
              1);
}

TEST_F(TorrentRunTest, ArrivalWhilePausedReleasesThePieceAndTakesItsBytesBack) {
    // Block mode is turned on before the torrent is loaded.
    TzkLoadConfig::Instance()->m_bHttpIsStartBlockDown = true;
    auto torrent = StartWithOneNewFile();
    RunSteps(torrent, 5);
    TZK::P2P::GP2PDownFileMng::DownFilePtr record;
    ASSERT_TRUE(downFiles.GetDownFile(package.id, record));
    // One queued request stands for the piece that arrives while the download is paused.
    auto msg = TZK::NETWORK::TzkHttpTaskQueue::Instance()->TryPop();
    auto* request = dynamic_cast<TZK::P2P::TzkPeerPieceRequestMsg*>(msg.get());
    ASSERT_NE(request, nullptr);
    // Taken before the drop, so the check below can show that exactly one request is released.
    const uint32_t nOpen = record->GetOpenHttpRequests();

    // Block mode counted the blocks as they came.
    manager->AddReceivedBytes(1024);
    // After 1024 bytes were added, dropping the piece with a length of 1024 takes them back out.
    // Both the received and the downloaded totals end at 0.
    manager->DropPausedPiece(package.id.GetText(), request->m_nPieceIndex, 1, 1024);
    EXPECT_EQ(manager->GetReceivedBytes(), 0u);
    EXPECT_EQ(manager->GetDownloadedSize(), 0u);
    // The piece is no longer marked requested, so a later step can ask for it again.
    EXPECT_FALSE(record->IsRequested(request->m_nPieceIndex));
    EXPECT_EQ(record->GetOpenHttpRequests(), nOpen - 1);
}

// A data file whose writes fail with "no space left" (/dev/full), found with a valid side file.
TEST_F(TorrentRunTest, PiecesLostToAFullDiskAreFetchedAgainAndTheHostIsTold) {
    // The folder is made before the manager exists, so the manager finds an existing file there.
    std::filesystem::create_directories(dir / "down");
    // Writing to /dev/full fails with "no space left on device", so every flush of the data file
    // fails.
    std::filesystem::create_symlink("/dev/full", dir / "down" / "game.bin.zk");
    // The side file matches the package in size, piece size and id. Every piece-map entry is 0, so
    // the file is taken as valid with no piece present.
    TZK::P2P::GP2PFileInfo info;
    info.m_nAllocatedLength = info.m_nFileSize = uint64_t(package.Size());
    info.m_nPieceSize = package.pieceSize;
    std::memcpy(info.m_szFileId, package.id.GetText(), TZK::P2P::GP2PFileInfo::kIdLength);
    info.m_PieceMap.assign(package.pieceCount, 0);
    // The lambda is called at once and turns the encoded bytes into the string that WriteFile
    // takes.
    testsupport::WriteFile(dir / "down" / "game.bin.zk.info", [&] {
        const std::vector<uint8_t> bytes = info.Encode();
        return std::string(bytes.begin(), bytes.end());
    }());
    manager->ResetTotals(static_cast<uint64_t>(package.Size()));
    auto torrent = manager->LoadTorrent(description, "");
    manager->SetInitState(MNG_INITIALISED);
    manager->StartDownload();
    // Four steps bring the existing file to the download state, which the assertion below checks.
    RunSteps(torrent, 4);
    ASSERT_EQ(torrent->GetStatus().GetState(), TORRENT_DOWNLOADING);
    TZK::P2P::GP2PFileMng::FilePtr file;
    ASSERT_TRUE(files.FindP2PFile(package.id, file));
    TZK::P2P::GP2PDownFileMng::DownFilePtr record;
    ASSERT_TRUE(downFiles.GetDownFile(package.id, record));

    // As the piece handlers store what arrives: the write cache holds the pieces until the last.
    for (uint32_t index = 0; index < package.pieceCount; ++index) {
        const std::string piece = package.Piece(index);
        // Only pieces the store reports as Stored are marked present and counted, as the piece
        // handlers do.
        if (file->StorePiece(index, piece.data(), uint32_t(piece.size())) ==
            TZK::P2P::GP2PStoreResult::Stored) {
            record->SetPiece(index);
            manager->AddVerifiedBytes(piece.size(), 1);
        }
    }
    // Piece 0 is missing on disk although it was accepted, so the cached write reached /dev/full
    // and failed.
    ASSERT_FALSE(file->IsPieceExist(0)) << "the flush failed";
    std::vector<int32_t> events;
    // The callback gets &events as its user pointer and appends every state that is reported.
    manager->SetInitStateCallback(
        [](void* user, int32_t state) {
            static_cast<std::vector<int32_t>*>(user)->push_back(state);
        },
        &events);
    // A single step notices that the pieces are lost.
    RunSteps(torrent, 1);
    EXPECT_EQ(record->GetPresentCount(), 0u) << "pieces that never reached the disk";
    EXPECT_FALSE(record->IsComplete());
    EXPECT_EQ(manager->GetDownloadedSize(), 0u);
    EXPECT_TRUE(manager->IsPaused()) << "fetching on would lose the next pieces too";
    // The host hears of the full disk once, through the callback, while the manager's own init
    // state stays initialised.
    EXPECT_EQ(events, std::vector<int32_t>{MNG_NO_DISK_SPACE});
    EXPECT_EQ(manager->GetInitState(), MNG_INITIALISED);
    const std::vector<std::string> lines = log.Finish();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("is full: the download pauses") != std::string::npos;
    }));
}

// One table row: the states of the torrents to add, then the four flags the overview is expected
// to show.
struct OverviewCase {
    std::vector<int32_t> states;
    bool creationFailed;
    bool failed;
    bool allDownloaded;
    bool allVerified;
};

// gtest uses this to print the row in failure messages.
std::ostream& operator<<(std::ostream& out, const OverviewCase& c) {
    out << "states";
    for (const int32_t state : c.states) {
        out << " " << state;
    }
    return out;
}

// Inherits the whole run fixture, so a configured manager exists for each row.
class TorrentOverviewTest : public TorrentRunTest,
                            public ::testing::WithParamInterface<OverviewCase> {};

TEST_P(TorrentOverviewTest, FlagsForTheHostPoll) {
    const OverviewCase& c = GetParam();
    for (size_t i = 0; i < c.states.size(); ++i) {
        // The ids are 32 copies of 'a' + i, so each torrent in a row has a distinct id.
        auto torrent = std::make_shared<TzkTorrent>(std::string(32, char('a' + i)), "f");
        // The state is set directly; no step runs before the overview is read.
        torrent->GetStatus().SetState(c.states[i]);
        manager->AddTorrent(torrent);
    }
    const TzkTorrentOverview overview = manager->GetOverview();
    EXPECT_EQ(overview.m_nTorrents, c.states.size());
    EXPECT_EQ(overview.m_bCreationFailed, c.creationFailed);
    EXPECT_EQ(overview.m_bFailed, c.failed);
    EXPECT_EQ(overview.m_bAllDownloaded, c.allDownloaded);
    EXPECT_EQ(overview.m_bAllVerified, c.allVerified);
}

// No torrents give all flags false. {31, 32} counts as all downloaded but not all verified, and
// only {32, 32} sets both. A 33 sets both failure flags, while a 9 sets only the creation-failed
// flag.
INSTANTIATE_TEST_SUITE_P(Table, TorrentOverviewTest,
                         ::testing::Values(OverviewCase{{}, false, false, false, false},
                                           OverviewCase{{29, 32}, false, false, false, false},
                                           OverviewCase{{31, 32}, false, false, true, false},
                                           OverviewCase{{32, 32}, false, false, true, true},
                                           OverviewCase{{33, 7}, true, true, false, false},
                                           OverviewCase{{9, 32}, true, false, false, false}));

} // namespace
