/*
 * Checks the read-back digest, which hashes a stored file's bytes from disk in stretches as its
 * leading pieces arrive. Single files are driven through BeginDigestStep and EndDigestStep, and
 * the caller feeds each stretch into the step's stream between the two. Files entered in a
 * GP2PFileMng are driven by DigestPass, by its digest thread, or by AwaitReadBackDigest. Each test
 * ends by comparing the computed MD5 with the package id, which is the MD5 of its content.
 */
#include "storage/GP2PFile.h"
#include "storage/GP2PFileMng.h"

#include "StorageFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace storagetest;
using namespace TZK::P2P;
namespace fs = std::filesystem;

namespace {

// Opens a package in new mode with a one-piece cache and runs its pre-allocation to the end. The
// file is kept out of the manager, so only direct digest steps reach it.
GP2PFileMng::FilePtr OpenAllocated(GP2PFileMng& manager, const PackageFile& package,
                                   const fs::path& path) {
    GP2PFileMng::FilePtr pFile = manager.CreateP2PFile();
    pFile->SetCacheCapacity(1);
    EXPECT_EQ(Open(*pFile, package, path, P2PFILE_MODE_NEW), P2PFILE_OK);
    AllocateAll(*pFile);
    return pFile;
}

// Opened, allocated and entered in the manager, so that its passes see it.
GP2PFileMng::FilePtr AddAllocated(GP2PFileMng& manager, const PackageFile& package,
                                  const fs::path& path) {
    GP2PFileMng::FilePtr pFile = OpenAllocated(manager, package, path);
    EXPECT_TRUE(manager.AddP2PFile(pFile));
    return pFile;
}

// Takes every stretch the digest can take now, one file at a time; the bytes it was given.
std::string DrainDigest(GP2PFile& file) {
    std::string taken;
    GP2PDigestStep step;
    // Each step hands out at most kDigestStretch bytes, and the stream is updated before
    // EndDigestStep so those bytes are counted. The loop ends when the file has nothing more to
    // give, such as at the first missing piece.
    while (file.BeginDigestStep(step, kDigestStretch, false)) {
        taken.append(reinterpret_cast<const char*>(step.GetData()), step.GetLength());
        step.GetStream().Update(step.GetData(), step.GetLength());
        file.EndDigestStep(step);
    }
    // A failed step also ends the loop, so this tells a failure apart from having caught up with
    // the stored pieces.
    EXPECT_FALSE(step.HasFailed());
    return taken;
}

} // namespace

TEST(ReadBackDigest, TakesOnlyTheLeadingPiecesThatAreOnDisk) {
    testsupport::TempDir dir;
    GP2PFileMng manager;
    const PackageFile package = MakePackageFile(10 * 1000 + 300, 1000, 30);
    const auto pFile = OpenAllocated(manager, package, dir / "data.pak");
    StorePieces(*pFile, package, "11.1");
    // 10300 bytes in 1000-byte pieces makes 11 pieces. Pieces 0, 1 and 3 are stored, but only
    // leading pieces are digested, so 2000 bytes are taken and piece 3 waits.
    EXPECT_TRUE(DrainDigest(*pFile) == package.content.substr(0, 2000)) << "piece 2 is missing";

    // Piece 2 closes the gap, so the digest resumes at byte 2000 and takes the waiting piece 3
    // with the rest, 8300 bytes in all.
    StorePieces(*pFile, package, "..1.1111111");
    EXPECT_TRUE(DrainDigest(*pFile) == package.content.substr(2000));
    ASSERT_TRUE(pFile->CheckFileMD5());
    EXPECT_EQ(pFile->GetComputedMD5(), package.id.GetText());
}

TEST(ReadBackDigest, StartsOverWhenAPieceItTookGoesMissing) {
    // The repair path: bytes damaged on disk were read back, the piece is found bad and stored
    // again; a digest that kept the damaged bytes would fail the file for good.
    testsupport::TempDir dir;
    GP2PFileMng manager;
    const PackageFile package = MakePackageFile(10 * 1000 + 300, 1000, 31);
    const auto pFile = OpenAllocated(manager, package, dir / "data.pak");
    StorePieces(*pFile, package, "");
    std::string damaged = package.content;
    // Byte 1500 lies in piece 1 (bytes 1000 to 1999), so exactly one piece is damaged.
    damaged[1500] ^= 1;
    testsupport::WriteFile(dir / "data.pak.zk", damaged);
    EXPECT_TRUE(DrainDigest(*pFile) == damaged);

    uint64_t nBad = 0;
    // Re-hashing finds piece 1 bad and counts its 1000 bytes. The piece is no longer stored, which
    // sends the digest back to the start.
    ASSERT_TRUE(pFile->PatchFile(&nBad));
    EXPECT_EQ(nBad, 1000u);
    StorePieces(*pFile, package, ".1");
    // This passes only if the repaired bytes were hashed afresh. The content then appears under
    // data.pak, without the .zk suffix.
    ASSERT_TRUE(pFile->CheckFileMD5());
    EXPECT_TRUE(testsupport::ReadFile(dir / "data.pak") == package.content);
}

TEST(ReadBackDigest, FileWithoutAllItsPiecesFailsTheFinalCheck) {
    testsupport::TempDir dir;
    GP2PFileMng manager;
    const PackageFile package = MakePackageFile(4000, 1000, 32);
    const auto pFile = OpenAllocated(manager, package, dir / "data.pak");
    // The bytes are all there, but the map says piece 3 never arrived.
    StorePieces(*pFile, package, "111");
    testsupport::WriteFile(dir / "data.pak.zk", package.content);
    // The check goes by the piece map, not by the bytes on disk.
    EXPECT_FALSE(pFile->CheckFileMD5());
    EXPECT_EQ(pFile->GetFileStatus(), P2PFILE_STATUS_CHECK_FAILED);
}

TEST(ReadBackDigest, ManagerPassHashesFilesSideBySideToTheirIds) {
    // Sizes around the stretch, so the lanes share some stretches and not others.
    testsupport::TempDir dir;
    GP2PFileMng manager;
    // The longest of these files runs to three stretches, hence the three passes expected below.
    const std::vector<size_t> sizes = {kDigestStretch + 5, 2 * kDigestStretch + 777, 300000, 64,
                                       3 * kDigestStretch};
    std::vector<PackageFile> packages;
    std::vector<GP2PFileMng::FilePtr> files;
    for (size_t i = 0; i < sizes.size(); ++i) {
        packages.push_back(MakePackageFile(sizes[i], 65536, unsigned(40 + i)));
        files.push_back(AddAllocated(manager, packages[i], dir / ("f" + std::to_string(i))));
    }
    std::vector<GP2PDigestStep> steps;
    EXPECT_EQ(manager.DigestPass(steps), GP2PDigestPass::Waiting) << "nothing on disk yet";
    for (size_t i = 0; i < files.size(); ++i) {
        StorePieces(*files[i], packages[i], "");
    }
    int passes = 0;
    // The cap only stops a runaway loop; the loop ends on the first pass that does not hash.
    while (manager.DigestPass(steps) == GP2PDigestPass::Hashed && passes < 100) {
        ++passes;
    }
    EXPECT_EQ(passes, 3) << "one stretch of every file per pass";
    for (size_t i = 0; i < files.size(); ++i) {
        GP2PDigestStep step;
        EXPECT_FALSE(files[i]->BeginDigestStep(step, kDigestStretch, false)) << "file " << i;
        ASSERT_TRUE(files[i]->CheckFileMD5()) << "file " << i;
        EXPECT_EQ(files[i]->GetComputedMD5(), packages[i].id.GetText());
    }
    // With every file done there is nothing left to wait for, which reads as Idle rather than
    // Waiting.
    EXPECT_EQ(manager.DigestPass(steps), GP2PDigestPass::Idle);
}

TEST(ReadBackDigest, ManagerPassWaitsForFilesToFillTheLanes) {
    testsupport::TempDir dir;
    GP2PFileMng manager;
    const uint32_t nPiece = kDigestStretch;
    const PackageFile a = MakePackageFile(8 * nPiece, nPiece, 50);
    const PackageFile b = MakePackageFile(8 * nPiece, nPiece, 51);
    const auto pA = AddAllocated(manager, a, dir / "a");
    const auto pB = AddAllocated(manager, b, dir / "b");
    std::vector<GP2PDigestStep> steps;

    StorePieces(*pA, a, "11");
    EXPECT_EQ(manager.DigestPass(steps), GP2PDigestPass::Waiting) << "b has nothing to share";
    StorePieces(*pB, b, "1");
    // a's piece 0 and b's piece 0 are hashed side by side, one stretch each.
    EXPECT_EQ(manager.DigestPass(steps), GP2PDigestPass::Hashed);
    EXPECT_EQ(manager.DigestPass(steps), GP2PDigestPass::Waiting) << "b is used up again";

    // Nothing more will come to wait for once the rest of a is on disk.
    StorePieces(*pA, a, "..111111");
    int passes = 0;
    while (manager.DigestPass(steps) == GP2PDigestPass::Hashed && passes < 100) {
        ++passes;
    }
    // a had 8 stretches and one went in the shared pass. The remaining 7 are hashed one per pass
    // while b still holds only its first piece.
    EXPECT_EQ(passes, 7);
    ASSERT_TRUE(pA->CheckFileMD5());
    EXPECT_EQ(pA->GetComputedMD5(), a.id.GetText());
}

TEST(ReadBackDigest, ManagerPassHashesALongBacklogAlone) {
    testsupport::TempDir dir;
    GP2PFileMng manager;
    const uint32_t nPiece = kDigestStretch;
    // The number of whole pieces that fit in kDigestBacklog. a is two pieces longer, so these
    // stores never finish it.
    const auto nPieces = uint32_t(GP2PFileMng::kDigestBacklog / nPiece);
    const PackageFile a = MakePackageFile((nPieces + 2) * size_t(nPiece), nPiece, 52);
    const PackageFile b = MakePackageFile(2 * nPiece, nPiece, 53);
    const auto pA = AddAllocated(manager, a, dir / "a");
    const auto pB = AddAllocated(manager, b, dir / "b");
    std::vector<GP2PDigestStep> steps;

    StorePieces(*pA, a, std::string(nPieces - 1, '1'));
    EXPECT_EQ(manager.DigestPass(steps), GP2PDigestPass::Waiting);
    StorePieces(*pA, a, std::string(nPieces - 1, '.') + "1");
    // Piece nPieces - 1 brings a's unhashed run to nPieces pieces, which is hashed without a
    // partner.
    EXPECT_EQ(manager.DigestPass(steps), GP2PDigestPass::Hashed) << "a waited long enough";
}

TEST(ReadBackDigest, FinalCheckLeavesTheRestToTheRunningDigestThread) {
    testsupport::TempDir dir;
    GP2PFileMng manager;
    const PackageFile package = MakePackageFile(6 * kDigestStretch + 99, 65536, 54);
    const auto pFile = AddAllocated(manager, package, dir / "data.pak");
    StorePieces(*pFile, package, "");
    GP2PDigestStep step;

    // No thread has been started, so this returns and the first stretch is still there for a step
    // begun by hand.
    manager.AwaitReadBackDigest(*pFile);
    ASSERT_TRUE(pFile->BeginDigestStep(step, kDigestStretch, false)) << "no thread to wait for";
    step.GetStream().Update(step.GetData(), step.GetLength());
    pFile->EndDigestStep(step);

    manager.StartDigester();
    // Now this waits for the thread to hash everything after the stretch taken by hand.
    manager.AwaitReadBackDigest(*pFile);
    EXPECT_EQ(pFile->GetReadBackBacklog(0, true).value().m_nUnhashed, 0u)
        << "the thread hashed it all";
    ASSERT_TRUE(pFile->CheckFileMD5());
    EXPECT_EQ(pFile->GetComputedMD5(), package.id.GetText());
}
