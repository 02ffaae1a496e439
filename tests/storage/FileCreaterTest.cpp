/*
 * Tests the manager's creation thread, which pre-allocates each file added to the manager. The
 * tests check that it finishes queued files and goes idle, wakes for files added later, and stops
 * promptly when the manager is destroyed. They also check that pieces stored and read on other
 * threads during allocation are intact once it finishes.
 */
#include "core/TzkThread.h"
#include "storage/GP2PFileMng.h"

#include "StorageFixtures.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

using namespace storagetest;
using namespace TZK::P2P;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(FileCreater, ThreadPreAllocatesQueuedFilesAndSleepsWhenDone) {
    testsupport::TempDir dir;
    GP2PFileMng manager;
    manager.StartCreater();
    // A second start must still leave the creation thread running.
    manager.StartCreater();
    ASSERT_TRUE(testsupport::WaitFor([&] { return manager.IsCreaterRunning(); }, 5s));

    // 5 MiB plus 7 bytes in 64 KiB pieces, so the last piece is partial.
    const PackageFile package = MakePackageFile(5 * 1048576 + 7, 65536, 1);
    const auto pFile = manager.CreateP2PFile();
    ASSERT_EQ(Open(*pFile, package, dir / "a.pak", P2PFILE_MODE_NEW), P2PFILE_OK);
    ASSERT_TRUE(manager.AddP2PFile(pFile));
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return pFile->GetCreateStatus() == P2PFILE_CREATE_DONE; }, 20s));
    EXPECT_TRUE(fs::exists(dir / "a.pak.zk"));
    // A creating count of zero means the thread has no file left in its queue.
    EXPECT_TRUE(testsupport::WaitFor([&] { return manager.GetCreatingCount() == 0; }, 5s));

    // Woken again by the next file.
    const auto pSecond = manager.CreateP2PFile();
    ASSERT_EQ(
        Open(*pSecond, MakePackageFile(size_t(3) << 20, 65536, 2), dir / "b.pak", P2PFILE_MODE_NEW),
        P2PFILE_OK);
    ASSERT_TRUE(manager.AddP2PFile(pSecond));
    EXPECT_TRUE(testsupport::WaitFor(
        [&] { return pSecond->GetCreateStatus() == P2PFILE_CREATE_DONE; }, 20s));
}

TEST(FileCreater, StopEndsALongPreAllocationPromptly) {
    testsupport::TempDir dir;
    auto pManager = std::make_unique<GP2PFileMng>();
    // 512 MiB in 4 MiB pieces gives 128 default digests as hashes.
    const uint64_t nSize = 512ull * 1048576; // seconds of 2 ms pauses
    const uint32_t nPieceSize = 4 * 1048576;
    const std::vector<TZK::CORE::TzkDigest> hashes(nSize / nPieceSize);
    const auto pFile = pManager->CreateP2PFile();
    ASSERT_EQ(pFile->NewFile((dir / "big.pak").string(), TZK::CPEER::TzkFileId(), int64_t(nSize),
                             uint32_t(hashes.size()), nPieceSize, hashes, P2PFILE_MODE_NEW),
              P2PFILE_OK);
    ASSERT_TRUE(pManager->AddP2PFile(pFile));
    pManager->StartCreater();
    // Waits until allocation has begun, so the reset below interrupts it partway.
    ASSERT_TRUE(testsupport::WaitFor([&] { return pFile->GetAllocatedLength() > 0; }, 10s));

    // Without a prompt stop the manager's end would wait for the whole allocation.
    pManager.reset();
    // Destroying the manager must leave the file partly allocated, still allocating, and no thread
    // running.
    EXPECT_LT(pFile->GetAllocatedLength(), nSize);
    EXPECT_EQ(pFile->GetCreateStatus(), P2PFILE_CREATE_ALLOCATING);
    EXPECT_EQ(TZK::CORE::TzkThread::GetRunningThreadCount(), 0u);
}

// Pieces are stored and served on other threads while the creation thread allocates.
TEST(FileCreater, PiecesStoredDuringPreAllocationSurviveIt) {
    testsupport::TempDir dir;
    GP2PFileMng manager;
    const PackageFile package = MakePackageFile(size_t(6) << 20, 65536, 3);
    const auto pFile = manager.CreateP2PFile();
    // 6 MiB in 64 KiB pieces is 96 pieces against a cache of 4, so stores reach the file while it
    // is being allocated.
    pFile->SetCacheCapacity(4);
    ASSERT_EQ(Open(*pFile, package, dir / "c.pak", P2PFILE_MODE_NEW), P2PFILE_OK);
    ASSERT_TRUE(manager.AddP2PFile(pFile));
    manager.StartCreater();

    std::thread writers[2];
    for (int w = 0; w < 2; ++w) {
        // Two writers split the pieces into even and odd indices, and each reads a piece back
        // right after storing it.
        writers[w] = std::thread([&, w] {
            for (auto i = uint32_t(w); i < package.pieceCount; i += 2) {
                const std::string piece = package.Piece(i);
                EXPECT_EQ(pFile->StorePiece(i, piece.data(), uint32_t(piece.size())),
                          GP2PStoreResult::Stored);
                std::vector<char> buffer(65536);
                uint32_t nRead = 0;
                EXPECT_TRUE(pFile->ReadPiece(i, buffer.data(), 65536, &nRead));
            }
        });
    }
    for (std::thread& writer : writers) {
        writer.join();
    }
    ASSERT_TRUE(
        testsupport::WaitFor([&] { return pFile->GetCreateStatus() == P2PFILE_CREATE_DONE; }, 20s));
    // After allocation ends, the checksum must pass and the file must equal the package byte for
    // byte.
    EXPECT_TRUE(pFile->CheckFileMD5());
    EXPECT_EQ(testsupport::ReadFile(dir / "c.pak"), package.content);
}
