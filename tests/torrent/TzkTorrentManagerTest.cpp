// The torrent manager's decisions over real download folders: counters, disk space, the files
// it finds, opens, creates and deletes. Storage registries are the test's own.
#include "torrent/TzkTorrent_Manager.h"

#include "config/TzkLoadConfig.h"
#include "core/TzkExceptions.h"
#include "core/TzkLog.h"
#include "core/TzkMD5.h"
#include "core/TzkSHA1.h"
#include "storage/GP2PFileInfo.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

using namespace TZK::CPEER;
using namespace std::chrono_literals;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WaitFor;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// The piece size of every test package. 2500 bytes make three pieces, the last one 452 bytes long.
constexpr uint32_t kPieceSize = 1024;

// One package file with its description, digests computed from its bytes.
struct PackageFile {
    // The bytes come from RandomBytes with the given seed. The piece count rounds up: 2500 bytes
    // give (2500 + 1023) / 1024 = 3. Each SHA-1 covers at most one 1024-byte piece, and the file
    // key is the MD5 hex of all the bytes, so packages with different seeds get different ids.
    PackageFile(const std::string& name, size_t size, unsigned seed)
        : bytes(testsupport::RandomBytes(size, seed)) {
        description.m_strFileName = name;
        description.m_nFileSize = static_cast<int64_t>(size);
        description.m_nPieceSize = kPieceSize;
        description.m_nPieceCount = static_cast<uint32_t>((size + kPieceSize - 1) / kPieceSize);
        for (size_t offset = 0; offset < size; offset += kPieceSize) {
            const size_t length = std::min<size_t>(kPieceSize, size - offset);
            description.m_pieceDigests.push_back(
                TZK::CORE::CSHA1::Hash(bytes.data() + offset, length));
        }
        TZK::CORE::md5 digest;
        digest.Update(bytes.data(), bytes.size());
        description.m_fileKey.Set(digest.FinalHex().c_str());
    }

    // The file key as text, the form FindTorrent and DeleteTorrent take.
    std::string Id() const { return description.m_fileKey.GetText(); }

    std::string bytes;
    TzkFileDescription description;
};

// A side file as the store writes it, for the file at P.
void WriteSideFile(const fs::path& finalPath, const PackageFile& file, const std::string& fileId,
                   uint64_t peerBytes, uint64_t httpBytes, uint32_t presentPieces,
                   uint64_t allocated = std::numeric_limits<uint64_t>::max()) {
    // Writes P.zk.info for the file at P. The allocated length is capped at the file size, so the
    // default maximum means fully allocated. The first presentPieces entries of the piece map are
    // '1' and the rest are 0. fileId is copied for kIdLength bytes, so passing another package's
    // id gives a side file that does not match.
    TZK::P2P::GP2PFileInfo info;
    info.m_nAllocatedLength =
        std::min(allocated, static_cast<uint64_t>(file.description.m_nFileSize));
    info.m_nPieceSize = file.description.m_nPieceSize;
    info.m_nFileSize = static_cast<uint64_t>(file.description.m_nFileSize);
    std::memcpy(info.m_szFileId, fileId.data(), TZK::P2P::GP2PFileInfo::kIdLength);
    info.m_PieceMap.assign(file.description.m_nPieceCount, 0);
    for (uint32_t i = 0; i < presentPieces; ++i) {
        info.m_PieceMap[i] = '1';
    }
    info.m_nPeerBytes = peerBytes;
    info.m_nHttpBytes = httpBytes;
    const std::vector<uint8_t> bytes = info.Encode();
    WriteFile(finalPath.string() + ".zk.info", std::string(bytes.begin(), bytes.end()));
}

// Decodes the side file against the expected piece count and returns its piece map. A failed
// decode fails the test, printing the decoder's reason.
std::vector<uint8_t> ReadSideFile(const fs::path& finalPath, const PackageFile& file) {
    const std::string bytes = ReadFile(finalPath.string() + ".zk.info");
    TZK::P2P::GP2PFileInfo info;
    std::string reason;
    EXPECT_TRUE(info.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                            file.description.m_nPieceCount, &reason))
        << reason;
    return info.m_PieceMap;
}

class TorrentManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test logs to, and reads its config from, its own temp dir, so ReadLog sees only
        // that test's entries.
        TZK::CORE::SetLogDirectory((dir / "log").string());
        TZK::CORE::StartLogWriter();
        TzkLoadConfig::Instance()->SetClientConfigPath((dir / "ClientConfig.xml").string());
        // Notices are answered at once unless a test installs its own stub.
        setenv("QUARROW_DIALOG_COMMAND", "true", 1);
    }

    void TearDown() override {
        // Resets the manager first, since it was given the fixture's registries and may use the
        // config and log. Then the singletons are destroyed so the next test starts with new ones.
        manager.reset();
        TzkLoadConfig::DestroyInstance();
        TZK::CORE::DestroyLog();
        unsetenv("QUARROW_DIALOG_COMMAND");
    }

    // Replaces any earlier manager. The probe reads freeBytes on each call, so a test changes the
    // free space just by assigning it.
    TzkTorrent_Manager& MakeManager(const fs::path& folder) {
        manager = std::make_unique<TzkTorrent_Manager>(folder.string());
        manager->SetFileManagers(&files, &downFiles);
        manager->SetFreeSpaceProbe([this](const std::string&) { return freeBytes; });
        manager->SetInitStateCallback(&TorrentManagerTest::OnState, this);
        return *manager;
    }

    // pUser is the fixture passed in MakeManager. The lock guards states because the callback may
    // run on another thread.
    static void OnState(void* pUser, int32_t state) {
        auto* self = static_cast<TorrentManagerTest*>(pUser);
        std::lock_guard<std::mutex> guard(self->stateLock);
        self->states.push_back(state);
    }

    std::string ReadLog() {
        // Destroys the log before reading so its entries are on disk. Entries logged after this
        // call are not collected.
        TZK::CORE::DestroyLog();
        std::string text;
        for (const auto& entry : fs::directory_iterator(dir / "log")) {
            text += ReadFile(entry.path());
        }
        return text;
    }

    TempDir dir;
    TZK::P2P::GP2PFileMng files;
    TZK::P2P::GP2PDownFileMng downFiles;
    // Free space is unlimited unless a test sets a smaller value.
    uint64_t freeBytes = std::numeric_limits<uint64_t>::max();
    std::mutex stateLock;
    std::vector<int32_t> states;
    std::unique_ptr<TzkTorrent_Manager> manager;
};

} // namespace

// Progress shows "%0" before any total is set. Once set, the downloaded size is clamped: 400 + 700
// stops at the total of 1000, -300 brings it to 700, adding INT64_MIN floors it at 0 and INT64_MAX
// caps it at 1000. A new total resets it to 0.
TEST(TzkTorrentMngBase, DownloadedSizeStaysBetweenZeroAndTheTotal) {
    TzkTorrentMngBase base;
    EXPECT_EQ(base.GetProgressText(), "%0");
    base.ResetTotals(1000);
    base.AddDownloadedTotalSize(400);
    EXPECT_EQ(base.GetDownloadedSize(), 400u);
    EXPECT_EQ(base.GetProgressText(), "40.00%");
    EXPECT_FALSE(base.IsAllDownloaded());

    base.AddDownloadedTotalSize(700);
    EXPECT_EQ(base.GetDownloadedSize(), 1000u);
    EXPECT_TRUE(base.IsAllDownloaded());
    EXPECT_EQ(base.GetProgressText(), "100.00%");

    base.AddDownloadedTotalSize(-300);
    EXPECT_EQ(base.GetDownloadedSize(), 700u);
    base.AddDownloadedTotalSize(std::numeric_limits<int64_t>::min());
    EXPECT_EQ(base.GetDownloadedSize(), 0u);
    base.AddDownloadedTotalSize(std::numeric_limits<int64_t>::max());
    EXPECT_EQ(base.GetDownloadedSize(), 1000u);

    base.ResetTotals(2000);
    EXPECT_EQ(base.GetDownloadedSize(), 0u);
    EXPECT_FALSE(base.IsAllDownloaded());
}

// With the start-block flag on for P2P and off for HTTP, a failed HTTP piece of 500 bytes leaves
// the received total at 3000. A failed peer piece of 500 takes it to 2500, and a failed peer piece
// of 9000 floors it at 0.
TEST(TzkTorrentMngBase, FailedPiecesAreTakenBackOnlyWhereTheyWereCountedOnArrival) {
    TzkLoadConfig* config = TzkLoadConfig::Instance();
    config->m_bP2pIsStartBlockDown = true;
    config->m_bHttpIsStartBlockDown = false;
    TzkTorrentMngBase base;
    base.ResetTotals(10000);
    base.AddReceivedBytes(3000);
    base.AddVerifiedBytes(2000, TzkTorrentMngBase::kChannelPeer);
    base.AddVerifiedBytes(1000, TzkTorrentMngBase::kChannelHttp);
    EXPECT_EQ(base.GetReceivedBytes(), 3000u);
    EXPECT_EQ(base.GetDownloadedSize(), 3000u);
    EXPECT_EQ(base.GetPeerVerifiedTotal(), 2000u);
    EXPECT_EQ(base.GetHttpVerifiedRun(), 1000u);

    base.ReduceDownfailedPieceSize(TzkTorrentMngBase::kChannelHttp, 500);
    EXPECT_EQ(base.GetReceivedBytes(), 3000u);
    base.ReduceDownfailedPieceSize(TzkTorrentMngBase::kChannelPeer, 500);
    EXPECT_EQ(base.GetReceivedBytes(), 2500u);
    EXPECT_EQ(base.GetDownloadedSize(), 2500u);
    base.ReduceDownfailedPieceSize(TzkTorrentMngBase::kChannelPeer, 9000);
    EXPECT_EQ(base.GetReceivedBytes(), 0u);
    EXPECT_EQ(base.GetDownloadedSize(), 0u);

    // AddLoadedBytes(700, 300) raises the peer total from 2000 to 2700 but leaves the peer run at
    // 2000. The downloaded size goes from 0 to 700 + 300 = 1000.
    base.AddLoadedBytes(700, 300);
    EXPECT_EQ(base.GetPeerVerifiedTotal(), 2700u);
    EXPECT_EQ(base.GetPeerVerifiedRun(), 2000u);
    EXPECT_EQ(base.GetDownloadedSize(), 1000u);
    // The config singleton was changed above, so it is destroyed for the next test.
    TzkLoadConfig::DestroyInstance();
}

// Free space must exceed the need. With a total of 1000 and nothing on disk, 1000 free is refused
// and 1001 accepted. With 400 on disk the need is 600, so 600 is refused and 601 accepted. An
// empty folder name passes even with 0 free.
TEST_F(TorrentManagerTest, DiskWhoseFreeSpaceEqualsTheNeededSizeIsRefused) {
    TzkTorrent_Manager& m = MakeManager(dir / "down");
    m.ResetTotals(1000);
    const std::string folder = (dir / "down").string();
    freeBytes = 1000;
    EXPECT_FALSE(m.JudgeDiskSpace(folder));
    freeBytes = 1001;
    EXPECT_TRUE(m.JudgeDiskSpace(folder));
    m.AddBytesOnDisk(400);
    freeBytes = 600;
    EXPECT_FALSE(m.JudgeDiskSpace(folder));
    freeBytes = 601;
    EXPECT_TRUE(m.JudgeDiskSpace(folder));
    freeBytes = 0;
    EXPECT_TRUE(m.JudgeDiskSpace(""));

    // A refused folder changes nothing.
    EXPECT_FALSE(m.SetDownloadDir((dir / "elsewhere").string()));
    EXPECT_EQ(m.GetDownloadDir(), folder);
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));
    // An empty folder is accepted but keeps the current folder.
    EXPECT_TRUE(m.SetDownloadDir(""));
    EXPECT_EQ(m.GetDownloadDir(), folder);
    // The entry shows the need 600 = 1000 - 400 and the free size of 0 set last.
    EXPECT_NE(ReadLog().find("DownloadFileSize is exception:NeedSize= 600,FreeSize=0"),
              std::string::npos);
}

// Only P, P.zk, P.zk.unfinish, P.zk.info and P.zk.info.tmp are removed; P.bak and another file's
// .zk remain.
TEST_F(TorrentManagerTest, DeleteFilesRemovesEveryNameOfTheFileAndNothingElse) {
    const fs::path folder = dir / "down";
    fs::create_directories(folder);
    for (const char* name : {"game.bin", "game.bin.zk", "game.bin.zk.unfinish", "game.bin.zk.info",
                             "game.bin.zk.info.tmp", "game.bin.bak", "other.bin.zk"}) {
        WriteFile(folder / name, "x");
    }
    TzkTorrent_Manager::DeleteFiles(folder.string(), "game.bin");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"game.bin.bak", "other.bin.zk"}));

    // A name that cannot be deleted is logged and the others still go.
    fs::create_directories(folder / "game.bin.zk" / "inside");
    WriteFile(folder / "game.bin.zk.info", "x");
    TzkTorrent_Manager::DeleteFiles(folder.string(), "game.bin");
    EXPECT_TRUE(fs::exists(folder / "game.bin.zk"));
    EXPECT_FALSE(fs::exists(folder / "game.bin.zk.info"));
    EXPECT_NE(ReadLog().find("TZK::CPEER::TzkTorrent_Manager::DeleteFiles , Delete File [" +
                             (folder / "game.bin.zk").string() + "] is failed."),
              std::string::npos);
}

// 2500 bytes make three pieces. With no file on disk, loading queues the creation and writes
// nothing yet.
TEST_F(TorrentManagerTest, NewFileIsQueuedAndCreatedByTheRunStep) {
    const PackageFile file("game.bin", 2500, 1);
    const fs::path folder = dir / "down";
    TzkTorrent_Manager& m = MakeManager(folder);
    const auto torrent = m.LoadTorrent(file.description, "");
    ASSERT_TRUE(torrent);
    EXPECT_EQ(torrent->GetStatus().GetState(), TORRENT_FILE_QUEUED);
    EXPECT_EQ(m.GetCreateQueueSize(), 1u);
    EXPECT_EQ(m.GetBytesOnDisk(), 0u);
    EXPECT_EQ(m.LoadTorrent(file.description, ""), torrent) << "one torrent per file id";

    m.Run();  // not initialised: nothing is created
    EXPECT_EQ(m.GetCreateQueueSize(), 1u);
    EXPECT_FALSE(fs::exists(folder / "game.bin.zk.unfinish"));

    // Run does nothing until the state is MNG_INITIALISED. The first Run after that only starts
    // the NAT check, so creation happens on the second Run.
    m.SetInitState(MNG_INITIALISED);
    m.Run(); // the first step only starts the NAT check
    EXPECT_EQ(m.GetCreateQueueSize(), 1u);
    m.Run();
    EXPECT_EQ(m.GetCreateQueueSize(), 0u);
    // Created, then stepped in the same pass; a file of one pre-allocation step is whole at once.
    EXPECT_EQ(torrent->GetStatus().GetState(), TORRENT_CONNECT_TRACKER);
    EXPECT_TRUE(fs::exists(folder / "game.bin.zk"));
    EXPECT_FALSE(fs::exists(folder / "game.bin.zk.unfinish"));
    EXPECT_TRUE(files.HasP2PFile(file.description.m_fileKey));
    EXPECT_TRUE(downFiles.HasP2PDownFile(file.description.m_fileKey));

    // The file-creation thread of the start step completes the pre-allocation.
    m.StartDownload();
    // Polls for up to 10 s while another thread completes the pre-allocation.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder / "game.bin.zk"); }, 10s));
    EXPECT_EQ(fs::file_size(folder / "game.bin.zk"), 2500u);
    // A newly created file has no piece present, so the map holds three zeros.
    EXPECT_EQ(ReadSideFile(folder / "game.bin", file), std::vector<uint8_t>(3, 0));
}

// Five files in one folder cover the cases the loader finds: P.zk with a side file, P.zk without
// one, a finished P of the right size, one of the wrong size, and an interrupted P.zk.unfinish.
// None of them is queued for creation.
TEST_F(TorrentManagerTest, FilesFoundOnDiskAreOpenedAtOnce) {
    const fs::path folder = dir / "down";
    fs::create_directories(folder);
    // P.zk with its side file: two pieces verified, 1500 bytes from peers, 548 over HTTP.
    const PackageFile downloading("downloading.bin", 2500, 2);
    WriteFile(folder / "downloading.bin.zk", downloading.bytes);
    WriteSideFile(folder / "downloading.bin", downloading, downloading.Id(), 1500, 548, 2);
    // P.zk whose side file was lost.
    const PackageFile lost("lost.bin", 3000, 3);
    WriteFile(folder / "lost.bin.zk", lost.bytes);
    // A finished file, and one whose size is wrong.
    const PackageFile finished("finished.bin", 2100, 4);
    WriteFile(folder / "finished.bin", finished.bytes);
    const PackageFile wrong("wrong.bin", 2100, 5);
    WriteFile(folder / "wrong.bin", wrong.bytes.substr(0, 2000));
    // An interrupted pre-allocation: 1024 of 5000 bytes allocated.
    const PackageFile allocating("allocating.bin", 5000, 6);
    WriteFile(folder / "allocating.bin.zk.unfinish", std::string());
    WriteSideFile(folder / "allocating.bin", allocating, allocating.Id(), 0, 0, 0, 1024);

    TzkTorrent_Manager& m = MakeManager(folder);
    m.ResetTotals(2500 + 3000 + 2100 + 2100 + 5000);
    const auto tDownloading = m.LoadTorrent(downloading.description, "");
    const auto tLost = m.LoadTorrent(lost.description, "");
    const auto tFinished = m.LoadTorrent(finished.description, "");
    const auto tWrong = m.LoadTorrent(wrong.description, "");
    const auto tAllocating = m.LoadTorrent(allocating.description, "");
    EXPECT_EQ(m.GetCreateQueueSize(), 0u);

    EXPECT_EQ(tDownloading->GetStatus().GetState(), TORRENT_WAIT_START);
    // Verified bytes come from the two present pieces, 2 × 1024 = 2048, not from the side file's
    // 1500 + 548 byte counters.
    EXPECT_EQ(tDownloading->GetStatus().GetVerifiedBytes(), 2048u);
    EXPECT_EQ(tDownloading->GetStatus().GetAllocatedLength(), 2500u);
    TZK::P2P::GP2PDownFileMng::DownFilePtr downFile;
    ASSERT_TRUE(downFiles.GetDownFile(downloading.description.m_fileKey, downFile));
    EXPECT_EQ(downFile->GetPresentCount(), 2u);

    // Mode 2: every piece counts as present; the final check decides.
    EXPECT_EQ(tLost->GetStatus().GetState(), TORRENT_WAIT_START);
    EXPECT_EQ(ReadSideFile(folder / "lost.bin", lost), std::vector<uint8_t>(3, '1'));

    EXPECT_EQ(tFinished->GetStatus().GetState(), TORRENT_VERIFIED);
    EXPECT_TRUE(tFinished->IsFinished());
    ASSERT_TRUE(downFiles.GetDownFile(finished.description.m_fileKey, downFile));
    EXPECT_EQ(downFile->GetCheckStatus(), 2u);
    EXPECT_EQ(m.GetFinishedFileCount(), 1u);

    // wrong.bin holds 2000 bytes where the description says 2100, so loading fails.
    EXPECT_EQ(tWrong->GetStatus().GetState(), TORRENT_LOAD_FAILED);
    EXPECT_EQ(tWrong->GetStatus().GetErrorText(), "[New File-Downloaded]load file failed");

    EXPECT_EQ(tAllocating->GetStatus().GetState(), TORRENT_WAIT_START);
    // The interrupted pre-allocation is opened as a file still being created.
    EXPECT_EQ(files.GetCreatingCount(), 1u);

    // The channel totals come from downloading.bin's side file alone: 1500 from peers and 548 over
    // HTTP.
    EXPECT_EQ(m.GetPeerVerifiedTotal(), 1500u);
    EXPECT_EQ(m.GetHttpVerifiedTotal(), 548u);
    // The 2048 verified bytes of downloading.bin plus the 2100 bytes of finished.bin. lost.bin
    // adds nothing even though every one of its pieces counts as present.
    EXPECT_EQ(m.GetDownloadedSize(), 2048u + 2100u);
    // The full sizes of four files, 12600 bytes in all, with allocating.bin counted at 5000
    // although only 1024 bytes were allocated. wrong.bin is not counted.
    EXPECT_EQ(m.GetBytesOnDisk(), 2500u + 3000u + 2100u + 5000u);
}

TEST_F(TorrentManagerTest, DamagedFileIsDownloadedAgainWithoutWaitingForTheNotice) {
    const fs::path stub = dir / "stub.sh";
    // The stub stands in for the notice command. It saves its arguments to notice.txt, then waits
    // up to 400 × 0.05 s = 20 s for the release file before touching ended. This lets the test see
    // that loading returned while the notice was still open.
    WriteFile(stub, "#!/bin/sh\n"
                    "printf '%s\\n' \"$@\" > '" + (dir / "notice.txt").string() + "'\n"
                    "i=0\n"
                    "while [ ! -f '" + (dir / "release").string() + "' ] && [ $i -lt 400 ]; do\n"
                    "  sleep 0.05; i=$((i+1))\n"
                    "done\n"
                    "touch '" + (dir / "ended").string() + "'\n");
    fs::permissions(stub, fs::perms::owner_all);
    setenv("QUARROW_DIALOG_COMMAND", stub.c_str(), 1);

    const fs::path folder = dir / "down";
    fs::create_directories(folder);
    const PackageFile file("game.bin", 2500, 7);
    const PackageFile other("other.bin", 2500, 8);
    WriteFile(folder / "game.bin.zk", file.bytes);
    // The side file carries other.bin's id, so it does not match game.bin. It also claims one
    // present piece and 100 peer bytes.
    WriteSideFile(folder / "game.bin", file, other.Id(), 100, 0, 1);

    TzkTorrent_Manager& m = MakeManager(folder);
    const auto torrent = m.LoadTorrent(file.description, "");
    ASSERT_TRUE(torrent);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "notice.txt"); }, 10s));
    EXPECT_FALSE(fs::exists(dir / "ended")) << "loading waited for the notice";
    EXPECT_NE(ReadFile(dir / "notice.txt").find("game.bin 已经损坏."), std::string::npos);

    EXPECT_EQ(m.FindTorrent(file.Id()), torrent);
    EXPECT_EQ(torrent->GetStatus().GetState(), TORRENT_WAIT_START);
    // Nothing from the damaged copy is kept: the verified bytes, the bytes on disk and the peer
    // total are all zero.
    EXPECT_EQ(torrent->GetStatus().GetVerifiedBytes(), 0u);
    EXPECT_EQ(m.GetBytesOnDisk(), 0u);
    EXPECT_EQ(m.GetPeerVerifiedTotal(), 0u);
    // Made anew: a file of one pre-allocation step is whole at once.
    EXPECT_FALSE(fs::exists(folder / "game.bin.zk.unfinish"));
    // The file was rewritten, so its content no longer equals the package bytes.
    EXPECT_NE(ReadFile(folder / "game.bin.zk"), file.bytes);
    // Lets the stub exit so its process does not outlive the test.
    WriteFile(dir / "release", "");
    EXPECT_TRUE(WaitFor([&] { return fs::exists(dir / "ended"); }, 10s));
}

TEST_F(TorrentManagerTest, StartStepMovesTheTorrentsToAChangedFolder) {
    const fs::path first = dir / "first";
    const fs::path second = dir / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    const PackageFile fresh("fresh.bin", 2500, 9);
    const PackageFile kept("kept.bin", 2500, 10);
    const PackageFile other("other.bin", 2500, 11);
    // kept.bin has two verified pieces in the first folder. The second folder holds a copy whose
    // side file names another id.
    WriteFile(first / "kept.bin.zk", kept.bytes);
    WriteSideFile(first / "kept.bin", kept, kept.Id(), 2048, 0, 2);
    // The new folder holds a damaged copy: it is created anew there from the queue.
    WriteFile(second / "kept.bin.zk", kept.bytes);
    WriteSideFile(second / "kept.bin", kept, other.Id(), 0, 0, 0);

    TzkTorrent_Manager& m = MakeManager(first);
    m.ResetTotals(5000);
    const auto tFresh = m.LoadTorrent(fresh.description, "");
    m.LoadTorrent(kept.description, "");
    // 2048 bytes from kept.bin's two pieces; fresh.bin adds none.
    EXPECT_EQ(m.GetDownloadedSize(), 2048u);
    ASSERT_TRUE(m.SetDownloadDir(second.string()));
    m.SetInitState(MNG_INITIALISED);
    // Starting after a folder change drops the counted progress to 0 and queues both torrents for
    // creation in the new folder.
    m.StartDownload();
    EXPECT_EQ(m.GetDownloadedSize(), 0u);
    EXPECT_EQ(m.GetCreateQueueSize(), 2u);
    EXPECT_EQ(tFresh->GetFolder(), second.string());

    // After the NAT-check run, the next two runs empty the queue of two.
    m.Run(); // NAT check
    m.Run();
    m.Run();
    EXPECT_EQ(m.GetCreateQueueSize(), 0u);
    EXPECT_TRUE(WaitFor([&] { return fs::exists(second / "fresh.bin.zk"); }, 10s));
    const auto tKept = m.FindTorrent(kept.Id());
    ASSERT_TRUE(tKept);
    EXPECT_EQ(tKept->GetFolder(), second.string());
    // Created anew and stepped towards a tracker (there is none: 16, then 19).
    const int32_t nKeptState = tKept->GetStatus().GetState();
    EXPECT_TRUE(nKeptState == TORRENT_CONNECT_TRACKER || nKeptState == TORRENT_TRACKER_FAILED)
        << nKeptState;
    EXPECT_TRUE(WaitFor([&] { return fs::exists(second / "kept.bin.zk"); }, 10s));
    EXPECT_EQ(ReadSideFile(second / "kept.bin", kept), std::vector<uint8_t>(3, 0));
    // The first folder's files are left where they are.
    EXPECT_EQ(ReadSideFile(first / "kept.bin", kept), (std::vector<uint8_t>{'1', '1', 0}));
    EXPECT_FALSE(fs::exists(first / "fresh.bin.zk.unfinish"));
}

// Free space equal to the need of 2500 is refused at start. The state becomes MNG_NO_DISK_SPACE,
// the callback sees both changes in order, and Run leaves the file queued without creating it.
TEST_F(TorrentManagerTest, StartStepOnATooSmallDiskCreatesNothing) {
    const PackageFile file("game.bin", 2500, 12);
    const fs::path folder = dir / "down";
    TzkTorrent_Manager& m = MakeManager(folder);
    m.ResetTotals(2500);
    m.LoadTorrent(file.description, "");
    m.SetInitState(MNG_INITIALISED);
    freeBytes = 2500;
    m.StartDownload();
    EXPECT_EQ(m.GetInitState(), MNG_NO_DISK_SPACE);
    {
        std::lock_guard<std::mutex> guard(stateLock);
        EXPECT_EQ(states, (std::vector<int32_t>{MNG_INITIALISED, MNG_NO_DISK_SPACE}));
    }
    m.Run();
    EXPECT_EQ(m.GetCreateQueueSize(), 1u);
    EXPECT_FALSE(fs::exists(folder / "game.bin.zk.unfinish"));
}

// Once the file is created, DeleteTorrent removes the torrent and both registry entries. Deleting
// it a second time throws delete_torrent_failed.
TEST_F(TorrentManagerTest, DeleteTorrentRemovesItsFileObjects) {
    const PackageFile file("game.bin", 2500, 13);
    TzkTorrent_Manager& m = MakeManager(dir / "down");
    m.LoadTorrent(file.description, "");
    m.SetInitState(MNG_INITIALISED);
    m.Run(); // NAT check
    m.Run();
    ASSERT_TRUE(files.HasP2PFile(file.description.m_fileKey));
    m.DeleteTorrent(file.Id());
    EXPECT_FALSE(m.FindTorrent(file.Id()));
    EXPECT_FALSE(files.HasP2PFile(file.description.m_fileKey));
    EXPECT_FALSE(downFiles.HasP2PDownFile(file.description.m_fileKey));
    EXPECT_THROW(m.DeleteTorrent(file.Id()), delete_torrent_failed);
}
