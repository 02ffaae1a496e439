/*
 * Drives TzkCheck against a small five-piece download built by DownloadFixture and checks what
 * each outcome leaves behind: a passing, repaired, given-up, cancelled or wrong-id check, seen
 * through the torrent's state, the download record, the files on disk, the manager's totals and
 * the tracker. The check thread only records a verdict on the torrent. The state changes when
 * ApplyCheckVerdict runs, which the tests call directly or through the manager's Run pass. Each
 * fixture test builds a fresh manager, check and download, and TearDown destroys the process-wide
 * file, record, peer and config instances so the next test starts with new ones.
 */
#include "DownloadFixture.h"

#include "config/TzkLoadConfig.h"
#include "core/TzkLog.h"
#include "core/TzkSHA1.h"
#include "net/peers/GP2PClientPeerMng.h"
#include "torrent/TzkCheck.h"
#include "torrent/TzkTorrent_Manager.h"
#include "torrent/TzkTrackerLink.h"

#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using namespace TZK::CPEER;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t kPieceSize = 8192;
// 33068 bytes: four full pieces and a 300-byte fifth, so the piece maps in these tests have five
// places and the last piece is short.
constexpr size_t kFileSize = 4 * kPieceSize + 300;

// Tracker link that only remembers each (uploaded, received) pair it is told, so a test can count
// the updates and read the received total.
class RecordingTracker : public TzkNoTrackerLink {
public:
    void UpdatePeerFile(uint64_t nUploaded, uint64_t nReceived) override {
        updates.emplace_back(nUploaded, nReceived);
    }
    std::vector<std::pair<uint64_t, uint64_t>> updates;
};

class CheckTest : public ::testing::Test {
protected:
    // The log folder is set first so logging lands inside the temporary folder. The check, its
    // hooks and the fixture come after the manager because each is handed it. The dropper and hook
    // lambdas capture this, so they record into m_dropped and m_nCheckedCalls of the running test.
    void SetUp() override {
        TZK::CORE::SetLogDirectory((m_dir / "log").string());
        m_manager = std::make_unique<TzkTorrent_Manager>((m_dir / "download").string());
        m_manager->ResetTotals(kFileSize);
        m_check = std::make_unique<TzkCheck>(m_manager.get());
        m_check->SetTrackerLink(&m_tracker);
        m_check->SetPieceDropper(
            [this](const TzkFileId&, uint32_t nPieceIndex) { m_dropped.insert(nPieceIndex); });
        m_manager->SetCheckedHook([this] { ++m_nCheckedCalls; });
        m_download = std::make_unique<sessiontest::DownloadFixture>(*m_manager, m_dir / "download",
                                                                    kFileSize, kPieceSize);
    }
    // Objects go in reverse order of their use of each other: fixture, then check, then manager.
    // Only after that are the process-wide instances destroyed, so the next test builds new ones.
    void TearDown() override {
        m_download.reset();
        m_check.reset();
        m_manager.reset();
        TZK::P2P::GP2PFileMng::DestroyInstance();
        TZK::P2P::GP2PDownFileMng::DestroyInstance();
        TZK::P2P::GP2PClientPeerMng::DestroyInstance();
        TzkLoadConfig::DestroyInstance();
    }

    // Every piece stored, as the piece handlers leave a finished download.
    void Complete() {
        m_download->Store();
        m_manager->AddReceivedBytes(kFileSize);
        // Flag 1 right after storing. A passing check moves it to 2, and a final failed check
        // leaves it at 1.
        ASSERT_EQ(m_download->record->GetCompleteFlag(), 1u);
    }
    // The state once the run thread has applied the check's verdict.
    int32_t State() const {
        m_download->torrent->ApplyCheckVerdict();
        return m_download->torrent->GetStatus().GetState();
    }
    // The torrent's steps as the manager's pass runs them: the verdict first, then the step.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) {
            m_download->torrent->ApplyCheckVerdict();
            m_download->torrent->Status();
        }
    }

    // Declared first, so it is destroyed last, after every member that wrote into it.
    testsupport::TempDir m_dir;
    std::unique_ptr<TzkTorrent_Manager> m_manager;
    std::unique_ptr<TzkCheck> m_check;
    RecordingTracker m_tracker;
    // Piece indices the check told the block store to forget, through the dropper set in SetUp.
    std::set<uint32_t> m_dropped;
    int m_nCheckedCalls = 0;
    std::unique_ptr<sessiontest::DownloadFixture> m_download;
};

TEST_F(CheckTest, MatchingFileIsFinishedUnderItsFinalName) {
    EXPECT_FALSE(m_check->HasFileToCheck()) << "nothing stored yet";
    Complete();
    EXPECT_TRUE(m_check->HasFileToCheck());

    // Check returns whether a file still waits. The only file passes here, so none is left.
    EXPECT_FALSE(m_check->Check()) << "nothing waits after the pass";
    EXPECT_EQ(State(), TORRENT_VERIFIED);
    EXPECT_EQ(testsupport::ReadFile(m_download->FinalPath()), m_download->package.content);
    // The verified file now lives only under its final name: the data file and its .info side file
    // are both gone.
    EXPECT_FALSE(std::filesystem::exists(m_download->DataPath()));
    EXPECT_FALSE(std::filesystem::exists(m_download->DataPath().string() + ".info"));
    EXPECT_EQ(m_download->record->GetCheckStatus(), TzkCheck::kVerified);
    EXPECT_EQ(m_download->record->GetCompleteFlag(), 2u);
    EXPECT_EQ(m_manager->GetFinishedFileCount(), 1u);
    ASSERT_EQ(m_tracker.updates.size(), 1u) << "the tracker learns of the file at once";
    EXPECT_EQ(m_tracker.updates[0].second, kFileSize);
    EXPECT_FALSE(m_check->HasFileToCheck());
}

TEST_F(CheckTest, RunStepThatAppliesAVerdictTellsTheHostAtOnce) {
    Complete();
    m_manager->SetInitState(MNG_INITIALISED);
    m_manager->Run(); // the NAT check ends: no servers
    m_check->Check();
    EXPECT_EQ(m_download->torrent->GetStatus().GetState(), TORRENT_DOWNLOADING)
        << "the check thread never writes the state itself";
    // This second pass is the one that applies the verdict, and it fires the checked hook exactly
    // once.
    m_manager->Run();
    EXPECT_EQ(m_download->torrent->GetStatus().GetState(), TORRENT_VERIFIED);
    EXPECT_EQ(m_nCheckedCalls, 1);
    m_manager->Run();
    EXPECT_EQ(m_nCheckedCalls, 1) << "a step that applied nothing tells nothing";
}

// A download-record registry that runs a hook the first time a record is looked up: the moment
// inside the torrent's download step between "which record" and "is it complete".
class HookedDownFiles : public TZK::P2P::GP2PDownFileMng {
public:
    // Runs the hook only before the first lookup: std::exchange clears it before calling it, so a
    // lookup made from inside the hook, or any later one, goes straight through. Lookups are
    // answered by the process-wide registry, where the fixture's record lives, not by this
    // object's own base state.
    bool GetDownFile(const TzkFileId& key, DownFilePtr& pDownFile) const override {
        if (hook) {
            std::exchange(hook, nullptr)();
        }
        return TZK::P2P::GP2PDownFileMng::Instance()->GetDownFile(key, pDownFile);
    }
    // Mutable because GetDownFile is const yet must clear it.
    mutable std::function<void()> hook;
};

TEST_F(CheckTest, VerdictInTheMiddleOfARunStepIsNotOverwritten) {
    HookedDownFiles downFiles;
    TzkTorrentContext context;
    context.m_pFileMng = TZK::P2P::GP2PFileMng::Instance();
    // Only the record registry is swapped for the hooked one; files still come from the shared
    // file registry.
    context.m_pDownFileMng = &downFiles;
    context.m_settings.m_nMixedDownMode = DOWN_MODE_HTTP_ONLY;
    m_download->torrent->SetContext(context);
    Complete();
    // The check passes right after the step took the record and before it saw it complete.
    downFiles.hook = [this] { m_check->Check(); };
    // Four verdict-then-step rounds. The check runs during the first step's first record lookup,
    // and the state must still read verified after all four.
    Steps(4);
    EXPECT_EQ(m_download->torrent->GetStatus().GetState(), TORRENT_VERIFIED);
    EXPECT_EQ(m_download->record->GetCheckStatus(), TzkCheck::kVerified);
}

TEST_F(CheckTest, VerdictWhilePausedSurvivesTheResume) {
    Complete();
    // The pause saves this CHECKING state; the resume below must replace it with the verdict
    // rather than restore it.
    m_download->torrent->GetStatus().SetState(TORRENT_CHECKING);
    m_download->torrent->Pause();
    m_check->Check();
    // The manager's pass applies verdicts also while a torrent is paused.
    m_download->torrent->ApplyCheckVerdict();
    EXPECT_EQ(m_download->torrent->GetStatus().GetState(), TORRENT_PAUSED);
    m_download->torrent->Resume();
    EXPECT_EQ(m_download->torrent->GetStatus().GetState(), TORRENT_VERIFIED)
        << "a resume must not bring back the state from before the check";
}

TEST_F(CheckTest, CorruptedPieceIsFetchedAgainAndThenPasses) {
    Complete();
    m_download->Corrupt(2);
    m_check->Check();

    // One corrupted piece sends the torrent back to downloading, not to a failed check.
    EXPECT_EQ(State(), TORRENT_DOWNLOADING);
    EXPECT_EQ(m_check->GetFailedCheckCount(m_download->torrent->GetFileId()), 1u);
    EXPECT_FALSE(m_download->file->IsPieceExist(2));
    // '1' marks a stored piece and '.' the dropped piece 2.
    EXPECT_EQ(storagetest::MapText(m_download->record->GetPieceMap()), "11.11");
    EXPECT_FALSE(m_download->record->IsComplete());
    EXPECT_EQ(m_dropped, std::set<uint32_t>{2}) << "the block store forgets the piece";
    // 33068 - 8192 = 24876: the dropped piece's bytes come off the downloaded total.
    EXPECT_EQ(m_manager->GetDownloadedSize(), kFileSize - kPieceSize);
    EXPECT_FALSE(m_check->HasFileToCheck()) << "waits for the piece";

    // Stores piece 2 only; the file is complete again and waits for the check.
    m_download->Store("00100");
    EXPECT_TRUE(m_check->HasFileToCheck());
    m_check->Check();
    EXPECT_EQ(State(), TORRENT_VERIFIED);
    EXPECT_EQ(testsupport::ReadFile(m_download->FinalPath()), m_download->package.content);
}

TEST_F(CheckTest, SixthFailedCheckGivesUpForGood) {
    Complete();
    // Each round corrupts piece 1, fails the check and stores the piece again, so the failure
    // count rises by one per round up to kMaxFailedChecks without giving up.
    for (uint32_t failure = 1; failure <= TzkCheck::kMaxFailedChecks; ++failure) {
        m_download->Corrupt(1);
        m_check->Check();
        ASSERT_EQ(State(), TORRENT_DOWNLOADING) << "failure " << failure;
        ASSERT_EQ(m_check->GetFailedCheckCount(m_download->torrent->GetFileId()), failure);
        m_download->Store("01000");
    }
    // One failure past the limit ends the checks for this file.
    m_download->Corrupt(1);
    EXPECT_FALSE(m_check->Check());
    EXPECT_EQ(State(), TORRENT_CHECK_FAILED);
    EXPECT_EQ(m_download->record->GetCheckStatus(), TzkCheck::kCheckFailed);
    EXPECT_TRUE(std::filesystem::exists(m_download->DataPath())) << "never named as finished";
    // The record stays complete, yet the failed file never wakes the check thread again.
    EXPECT_EQ(m_download->record->GetCompleteFlag(), 1u);
    EXPECT_FALSE(m_check->HasFileToCheck());
}

TEST_F(CheckTest, RecordWithoutItsTorrentNeverWaits) {
    Complete();
    m_manager->DeleteTorrent(m_download->torrent->GetFileId());
    // The manager removed the record with its torrent; one left behind must not count either.
    TZK::P2P::GP2PDownFileMng::Instance()->AddP2PDownFile(m_download->record);
    EXPECT_FALSE(m_check->HasFileToCheck());
    EXPECT_FALSE(m_check->Check());
}

// A data file of 4 GiB found without its side file (every piece taken as present): hashing it
// takes seconds, far longer than an engine may take to stop.
TEST(CheckCancel, CancelEndsTheCheckOfALargeFileAndLeavesItForTheNextRun) {
    testsupport::TempDir dir;
    TZK::CORE::SetLogDirectory((dir / "log").string());
    // 4 MiB pieces, 1024 of them: 4 GiB in all.
    constexpr uint32_t kBigPiece = 4 << 20;
    constexpr uint32_t kBigPieces = 1024;
    const std::filesystem::path folder = dir / "download";
    std::filesystem::create_directories(folder);
    const std::filesystem::path zk = folder / "big.bin.zk";
    testsupport::WriteFile(zk, "");
    // The size is computed in 64 bits because 4194304 × 1024 = 2^32 would wrap to 0 in 32 bits.
    // resize_file extends the empty file with zero bytes, so every piece matches the all-zero
    // digest set below.
    std::filesystem::resize_file(zk, uint64_t(kBigPiece) * kBigPieces);
    {
        // The manager and check live in an inner block so they are gone before the process-wide
        // instances are destroyed after it.
        TzkTorrent_Manager manager(folder.string());
        TzkCheck check(&manager);
        TzkFileDescription description;
        description.m_fileKey.Set("0123456789abcdef0123456789abcdef");
        description.m_nPieceSize = kBigPiece;
        description.m_nPieceCount = kBigPieces;
        description.m_nFileSize = int64_t(kBigPiece) * kBigPieces;
        description.m_strFileName = "big.bin";
        const std::vector<uint8_t> zeros(kBigPiece, 0);
        description.m_pieceDigests.assign(kBigPieces,
                                          TZK::CORE::CSHA1::Hash(zeros.data(), zeros.size()));
        auto file = TZK::P2P::GP2PFileMng::Instance()->CreateP2PFile();
        ASSERT_EQ(file->NewFile(zk.string(), description.m_fileKey, description.m_nFileSize,
                                kBigPieces, kBigPiece, description.m_pieceDigests,
                                TZK::P2P::P2PFILE_MODE_LOST_INFO),
                  TZK::P2P::P2PFILE_OK);
        TZK::P2P::GP2PFileMng::Instance()->AddP2PFile(file);
        auto record = TZK::P2P::GP2PDownFileMng::Instance()->CreateP2PDownFile(description,
                                                                               file->GetPieceMap());
        TZK::P2P::GP2PDownFileMng::Instance()->AddP2PDownFile(record);
        auto torrent = std::make_shared<TzkTorrent>(description, std::string());
        torrent->GetStatus().SetState(TORRENT_CHECKING);
        manager.AddTorrent(torrent);

        // Check runs on its own thread so this thread can wait for hashing to begin and then
        // cancel it.
        std::thread checking([&] { check.Check(); });
        // Waits at most 10 seconds for the file to report that it is being hashed.
        const bool bHashing = testsupport::WaitFor(
            [&] { return file->GetFileStatus() == TZK::P2P::P2PFILE_STATUS_CHECKING; }, 10s);
        check.Cancel();
        checking.join();
        // Asserted only after join: a fatal assertion returning while the thread is still joinable
        // would end the process through std::terminate.
        ASSERT_TRUE(bHashing);
        EXPECT_FALSE(torrent->HasCheckVerdict()) << "neither passed, repaired nor given up";
        EXPECT_EQ(record->GetCheckStatus(), TzkCheck::kNotChecked);
        // The cancel puts back the stored status instead of leaving the file marked as checking.
        EXPECT_EQ(file->GetFileStatus(), TZK::P2P::P2PFILE_STATUS_ALL_STORED);
        EXPECT_TRUE(std::filesystem::exists(zk));
        EXPECT_EQ(file->GetVerifiedCount(), kBigPieces) << "no repair began";
        EXPECT_FALSE(check.Check()) << "a cancelled check takes no more files";
    }
    TZK::P2P::GP2PFileMng::DestroyInstance();
    TZK::P2P::GP2PDownFileMng::DestroyInstance();
    TZK::P2P::GP2PClientPeerMng::DestroyInstance();
    TzkLoadConfig::DestroyInstance();
}

TEST(CheckWrongId, FileWhosePiecesAllMatchButNotItsIdGivesUpAtOnce) {
    testsupport::TempDir dir;
    TZK::CORE::SetLogDirectory((dir / "log").string());
    {
        TzkTorrent_Manager manager((dir / "download").string());
        TzkCheck check(&manager);
        const TzkFileId otherId("0123456789abcdef0123456789abcdef");
        // The fixture takes this id in place of its own, so every piece digest matches but the
        // whole-file id does not.
        sessiontest::DownloadFixture download(manager, dir / "download", kFileSize, kPieceSize, {},
                                              &otherId);
        download.Store();
        EXPECT_FALSE(check.Check());
        download.torrent->ApplyCheckVerdict();
        EXPECT_EQ(download.torrent->GetStatus().GetState(), TORRENT_CHECK_FAILED)
            << "no piece to fetch again could ever make it match";
        // No piece was dropped, because no repair was started.
        EXPECT_TRUE(download.file->IsPieceExist(0));
    }
    TZK::P2P::GP2PFileMng::DestroyInstance();
    TZK::P2P::GP2PDownFileMng::DestroyInstance();
    TZK::P2P::GP2PClientPeerMng::DestroyInstance();
    TzkLoadConfig::DestroyInstance();
}

} // namespace
