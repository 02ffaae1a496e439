/*
 * Exercises GP2PFile's on-disk life cycle through the StorageFixtures helpers. A new download is
 * opened as P.zk.unfinish with a P.zk.info record, then grown step by step with AllocationSpace
 * until it is renamed P.zk. It can be reopened from its record or from a half-allocated state, and
 * is finally opened in finished mode. The anonymous-namespace helpers read and plant records with
 * GP2PFileInfo, leave an allocation interrupted, and fetch the bytes a file serves for a piece.
 * Each test works in its own TempDir, so paths never meet between tests.
 */
#include "storage/GP2PFile.h"
#include "storage/GP2PFileInfo.h"

#include "StorageFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

using namespace storagetest;
using namespace TZK::P2P;
namespace fs = std::filesystem;

namespace {

// 262144 bytes per piece, so kBigSize splits into 20 full pieces (5242880 bytes) and a last piece
// of 37 bytes, 21 pieces in all.
constexpr uint32_t kPieceSize = 262144;
constexpr size_t kBigSize = 5 * 1048576 + 37; // three allocation steps, short last piece

// Decodes a record for nPieces pieces. A decode failure is only an EXPECT, so the caller still
// gets a default GP2PFileInfo and the test goes on to report mismatches against it.
GP2PFileInfo ReadInfo(const fs::path& path, uint64_t nPieces) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    GP2PFileInfo info;
    EXPECT_TRUE(info.Decode(bytes.data(), bytes.size(), nPieces, nullptr)) << path;
    return info;
}

// Plants a record that claims the whole package is allocated. It carries the package's size, its
// piece size, the first 32 characters of its id text and the given map pattern, so a test can pair
// a data file with a record that disagrees with it.
void WriteInfo(const fs::path& path, const PackageFile& package, const std::string& map) {
    GP2PFileInfo info;
    info.m_nAllocatedLength = uint64_t(package.Size());
    info.m_nPieceSize = package.pieceSize;
    info.m_nFileSize = uint64_t(package.Size());
    std::memcpy(info.m_szFileId, package.id.GetText(), 32);
    info.m_PieceMap = Map(map);
    const std::vector<uint8_t> bytes = info.Encode();
    testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// A new file pre-allocated nSteps steps, with the pieces of `stored` written after the first,
// and then left as a killed process leaves it.
void AllocateAndLeave(const PackageFile& package, const fs::path& path, const std::string& stored,
                      uint64_t nSteps) {
    GP2PFile file;
    // Keeps the write cache to a single piece.
    file.SetCacheCapacity(1);
    ASSERT_EQ(Open(file, package, path, P2PFILE_MODE_NEW), P2PFILE_OK);
    // The first step is taken before any piece is stored, so `stored` lands in space the record
    // already counts as allocated.
    ASSERT_EQ(file.AllocationSpace(nullptr), 1);
    StorePieces(file, package, stored);
    // The first step is already taken, so this adds nSteps-1 more. A failed ASSERT here only
    // returns from this helper, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    for (uint64_t nStep = 1; nStep < nSteps; ++nStep) {
        ASSERT_EQ(file.AllocationSpace(nullptr), 1);
    }
    // This is the length held in memory; the record on disk may still count fewer steps, as the
    // lagging-record test shows for nSteps 2.
    ASSERT_EQ(file.GetAllocatedLength(), nSteps * GP2PFile::kAllocationStep);
}

// The bytes ReadPiece serves for a piece; empty when it refuses.
std::string ServedPiece(GP2PFile& file, uint32_t nIndex) {
    // The buffer is a whole piece even for a short last piece, because ReadPiece refuses any other
    // length; nRead then trims the result to the piece's real length.
    std::vector<char> buffer(file.GetPieceSize());
    uint32_t nRead = 0;
    if (!file.ReadPiece(nIndex, buffer.data(), uint32_t(buffer.size()), &nRead)) {
        return std::string();
    }
    return std::string(buffer.data(), nRead);
}

} // namespace

TEST(FileStore, NewDownloadIsPreAllocatedInTwoMegabyteStepsThenBecomesZk) {
    testsupport::TempDir dir;
    const PackageFile package = MakePackageFile(kBigSize, kPieceSize, 1);
    // The Game directory does not exist yet; opening in NEW mode is expected to create it along
    // with P.zk.unfinish.
    const fs::path p = dir / "Game" / "data.pak";
    GP2PFile file;
    ASSERT_EQ(Open(file, package, p, P2PFILE_MODE_NEW), P2PFILE_OK);
    EXPECT_TRUE(fs::exists(p.string() + ".zk.unfinish"));
    EXPECT_FALSE(fs::exists(p.string() + ".zk"));
    EXPECT_EQ(file.GetCreateStatus(), P2PFILE_CREATE_ALLOCATING);
    // Right after opening, the record says nothing is allocated and no piece is present: one '.'
    // for each of the 21 pieces.
    GP2PFileInfo info = ReadInfo(p.string() + ".zk.info", package.pieceCount);
    EXPECT_EQ(info.m_nAllocatedLength, 0u);
    EXPECT_EQ(std::string(info.m_szFileId, 32), package.id.GetText());
    EXPECT_EQ(MapText(info.m_PieceMap), std::string(package.pieceCount, '.'));

    ASSERT_EQ(file.AllocationSpace(nullptr), 1);
    EXPECT_EQ(file.GetAllocatedLength(), GP2PFile::kAllocationStep);
    EXPECT_EQ(file.GetAllocatedPieceCount(), GP2PFile::kAllocationStep / kPieceSize);
    // The data file reaches its full size on the first step, while the allocated length advances
    // by one step only.
    EXPECT_EQ(fs::file_size(p.string() + ".zk.unfinish"), kBigSize) << "full size at once";
    EXPECT_EQ(ReadInfo(p.string() + ".zk.info", package.pieceCount).m_nAllocatedLength,
              GP2PFile::kAllocationStep);

    // Two more steps after the first make three for 5 MiB + 37 bytes. The last step stops at the
    // file size itself rather than a whole step.
    EXPECT_EQ(AllocateAll(file), 2);
    EXPECT_EQ(file.GetCreateStatus(), P2PFILE_CREATE_DONE);
    EXPECT_EQ(file.GetAllocatedLength(), kBigSize);
    EXPECT_EQ(file.GetAllocatedPieceCount(), package.pieceCount);
    EXPECT_FALSE(fs::exists(p.string() + ".zk.unfinish"));
    EXPECT_EQ(fs::file_size(p.string() + ".zk"), kBigSize);
    EXPECT_EQ(ReadInfo(p.string() + ".zk.info", package.pieceCount).m_nAllocatedLength, kBigSize);
}

TEST(FileStore, NewFileOfOneStepIsMadeWholeAtOnce) {
    testsupport::TempDir dir;
    // A package of exactly one step needs no further AllocationSpace call, so Open finishes it at
    // once and no .unfinish file is left.
    const PackageFile package = MakePackageFile(GP2PFile::kAllocationStep, kPieceSize, 2);
    const fs::path p = dir / "small.pak";
    GP2PFile file;
    ASSERT_EQ(Open(file, package, p, P2PFILE_MODE_NEW), P2PFILE_OK);
    EXPECT_EQ(file.GetCreateStatus(), P2PFILE_CREATE_DONE) << "no round through the thread";
    EXPECT_FALSE(fs::exists(p.string() + ".zk.unfinish"));
    EXPECT_EQ(fs::file_size(p.string() + ".zk"), GP2PFile::kAllocationStep);
    EXPECT_EQ(ReadInfo(p.string() + ".zk.info", package.pieceCount).m_nAllocatedLength,
              GP2PFile::kAllocationStep);
    StorePieces(file, package, "");
    EXPECT_TRUE(file.CheckFileMD5());
}

TEST(FileStore, PreAllocationNeverOverwritesPiecesAlreadyStored) {
    testsupport::TempDir dir;
    const PackageFile package = MakePackageFile(kBigSize, kPieceSize, 2);
    const fs::path p = dir / "data.pak";
    GP2PFile file;
    file.SetCacheCapacity(1);
    ASSERT_EQ(Open(file, package, p, P2PFILE_MODE_NEW), P2PFILE_OK);
    // Pieces arrive while the file is still being allocated, beyond and inside the first step.
    StorePieces(file, package, std::string(3, '.') + "1" + std::string(16, '.') + "1");
    AllocateAll(file);
    const std::vector<uint8_t> disk = ReadBytes(p.string() + ".zk");
    // Index 3 lies in the first step and index 20 is the short last piece; the remaining steps
    // must leave both pieces' bytes as stored.
    for (const uint32_t index : {3u, 20u}) {
        const std::string piece = package.Piece(index);
        // Comparing only piece.size() bytes means the 37-byte last piece is checked over its own
        // length.
        EXPECT_EQ(std::memcmp(disk.data() + size_t(index) * kPieceSize, piece.data(), piece.size()),
                  0)
            << "piece " << index;
    }
}

TEST(FileStore, InterruptedPreAllocationContinuesFromItsSideFile) {
    testsupport::TempDir dir;
    const PackageFile package = MakePackageFile(kBigSize, kPieceSize, 3);
    const fs::path p = dir / "data.pak";
    // One step is taken and piece 0 stored, then the object is dropped without finishing.
    ASSERT_NO_FATAL_FAILURE(AllocateAndLeave(package, p, "1", 1));
    GP2PFile file;
    // CONTINUE mode takes the allocated length and the map back from P.zk.info instead of starting
    // over.
    ASSERT_EQ(Open(file, package, p, P2PFILE_MODE_CONTINUE), P2PFILE_OK);
    EXPECT_EQ(file.GetAllocatedLength(), GP2PFile::kAllocationStep);
    EXPECT_EQ(file.GetCreateStatus(), P2PFILE_CREATE_ALLOCATING);
    EXPECT_TRUE(file.IsPieceExist(0));
    // Two steps remain, the same as after the first step of a fresh download.
    EXPECT_EQ(AllocateAll(file), 2);
    EXPECT_EQ(ServedPiece(file, 0), package.Piece(0));
}

TEST(FileStore, PreAllocationResumedFromARecordThatLagsBehindKeepsTheStoredPieces) {
    testsupport::TempDir dir;
    const PackageFile package = MakePackageFile(kBigSize, kPieceSize, 6);
    const fs::path p = dir / "data.pak";
    // Two steps are taken, with piece 3 stored after the first.
    ASSERT_NO_FATAL_FAILURE(AllocateAndLeave(package, p, "...1", 2));
    // Killed here: the record still says one step.
    ASSERT_EQ(ReadInfo(p.string() + ".zk.info", package.pieceCount).m_nAllocatedLength,
              GP2PFile::kAllocationStep);
    GP2PFile file;
    ASSERT_EQ(Open(file, package, p, P2PFILE_MODE_CONTINUE), P2PFILE_OK);
    // Resuming from the lagging record redoes the second step; piece 3 must survive it and still
    // be served intact.
    EXPECT_EQ(AllocateAll(file), 2);
    EXPECT_EQ(file.GetCreateStatus(), P2PFILE_CREATE_DONE);
    EXPECT_EQ(fs::file_size(p.string() + ".zk"), kBigSize);
    EXPECT_EQ(ServedPiece(file, 3), package.Piece(3));
}

TEST(FileStore, InterruptedPreAllocationWithoutSideFileCountsOneStepDone) {
    testsupport::TempDir dir;
    const PackageFile big = MakePackageFile(kBigSize, kPieceSize, 4);
    // An empty .unfinish file with no record at all.
    testsupport::WriteFile(dir / "big.pak.zk.unfinish", "");
    GP2PFile bigFile;
    // With no record, CONTINUE counts one step as done and writes a fresh .info beside the data
    // file.
    ASSERT_EQ(Open(bigFile, big, dir / "big.pak", P2PFILE_MODE_CONTINUE), P2PFILE_OK);
    EXPECT_EQ(bigFile.GetAllocatedLength(), GP2PFile::kAllocationStep);
    EXPECT_TRUE(fs::exists(dir / "big.pak.zk.info"));

    // A file smaller than one step is complete at once.
    const PackageFile small = MakePackageFile(1000, 64, 5);
    testsupport::WriteFile(dir / "small.pak.zk.unfinish", "");
    GP2PFile smallFile;
    ASSERT_EQ(Open(smallFile, small, dir / "small.pak", P2PFILE_MODE_CONTINUE), P2PFILE_OK);
    EXPECT_EQ(smallFile.GetCreateStatus(), P2PFILE_CREATE_DONE);
    EXPECT_TRUE(fs::exists(dir / "small.pak.zk"));
    EXPECT_FALSE(fs::exists(dir / "small.pak.zk.unfinish"));
}

TEST(FileStore, ExistingDataFileReopensWithItsSideFile) {
    testsupport::TempDir dir;
    // 100000 bytes in 4096-byte pieces make 24 full pieces (98304 bytes) and a last one of 1696
    // bytes, 25 in all, matching the 25-character map below.
    const PackageFile package = MakePackageFile(100000, 4096, 6);
    const fs::path p = dir / "data.pak";
    const std::string stored = "1.1.1..11.1.1...1.1.1...1";
    {
        GP2PFile file;
        ASSERT_EQ(Open(file, package, p, P2PFILE_MODE_NEW), P2PFILE_OK);
        AllocateAll(file);
        StorePieces(file, package, stored);
        // Counted as HTTP bytes, so the reopen can show that the counter came back from the
        // record.
        file.AddDownloadBytes(4096, P2PFILE_CHANNEL_HTTP);
    } // destruction writes the cache and the record

    GP2PFile file;
    // The second NewFile form takes only the hashes, the P.zk path and the piece count; map,
    // counters, size and id come from P.zk.info.
    ASSERT_EQ(file.NewFile(package.hashes, p.string() + ".zk", package.pieceCount), P2PFILE_OK);
    EXPECT_EQ(MapText(file.GetPieceMap()), std::string("1.1.1..11.1.1...1.1.1...1"));
    EXPECT_EQ(file.GetCreateStatus(), P2PFILE_CREATE_DONE);
    EXPECT_EQ(file.GetFileStatus(), P2PFILE_STATUS_DOWNLOADING);
    EXPECT_EQ(file.GetHttpBytes(), 4096u);
    EXPECT_EQ(file.GetFileSize(), 100000);
    EXPECT_STREQ(file.GetFileId().GetText(), package.id.GetText());
    EXPECT_EQ(ServedPiece(file, 7), package.Piece(7));
}

TEST(FileStore, DataFileWithLostSideFileAssumesEveryPiecePresent) {
    testsupport::TempDir dir;
    // 50000 bytes in 4096-byte pieces make 12 full pieces and one of 848 bytes, 13 in all.
    const PackageFile package = MakePackageFile(50000, 4096, 7);
    const fs::path zk = dir / "data.pak.zk";
    testsupport::WriteFile(zk, package.content);
    GP2PFile file;
    // Without P.zk.info the second form answers INFO_MISSING, after which the file is reopened in
    // LOST_INFO mode.
    ASSERT_EQ(file.NewFile(package.hashes, zk.string(), package.pieceCount), P2PFILE_INFO_MISSING);
    // LOST_INFO keeps the data as it is, counts every piece present and verified, and writes a
    // record saying so.
    ASSERT_EQ(Open(file, package, zk, P2PFILE_MODE_LOST_INFO), P2PFILE_OK);
    EXPECT_EQ(file.GetVerifiedCount(), package.pieceCount);
    EXPECT_EQ(file.GetAllocatedLength(), 50000u);
    EXPECT_EQ(file.GetCreateStatus(), P2PFILE_CREATE_DONE);
    EXPECT_EQ(fs::file_size(zk), 50000u) << "the data stays";
    EXPECT_EQ(MapText(ReadInfo(zk.string() + ".info", package.pieceCount).m_PieceMap),
              std::string(package.pieceCount, '1'));
}

TEST(FileStore, SideFileOfAnotherPieceCountIsRefused) {
    testsupport::TempDir dir;
    const PackageFile package = MakePackageFile(50000, 4096, 8);
    // 60000 bytes make 15 pieces against the package's 13, so the planted record's piece count
    // cannot match.
    const PackageFile other = MakePackageFile(60000, 4096, 8);
    testsupport::WriteFile(dir / "data.pak.zk", package.content);
    WriteInfo(dir / "data.pak.zk.info", other, std::string(other.pieceCount, '1'));
    GP2PFile file;
    EXPECT_EQ(file.NewFile(package.hashes, (dir / "data.pak.zk").string(), package.pieceCount),
              P2PFILE_INFO_BAD);
    // A refused record leaves the object uninitialized.
    EXPECT_FALSE(file.IsInitialized());
}

TEST(FileStore, FinishedFileIsCheckedOnItsSizeAndFirstAndLastPiece) {
    testsupport::TempDir dir;
    const PackageFile package = MakePackageFile(50000, 4096, 9);
    struct Case {
        const char* name;
        std::string content;
        int32_t expected;
    };
    std::string longer = package.content + "x";
    std::string lastBad = package.content;
    lastBad.back() ^= 1;
    std::string middleBad = package.content;
    // Byte 20000 falls in piece 4 (bytes 16384 to 20479), which is neither the first nor the last
    // piece.
    middleBad[20000] ^= 1;
    const Case cases[] = {
        {"intact", package.content, P2PFILE_OK},
        {"one byte longer", longer, P2PFILE_INCORRECT},
        {"last piece damaged", lastBad, P2PFILE_INCORRECT},
        {"middle damaged, no side file: size and two pieces decide", middleBad, P2PFILE_OK},
    };
    // Each case rewrites data.pak and opens a fresh object against it.
    for (const Case& c : cases) {
        testsupport::WriteFile(dir / "data.pak", c.content);
        GP2PFile file;
        EXPECT_EQ(Open(file, package, dir / "data.pak", P2PFILE_MODE_FINISHED), c.expected)
            << c.name;
        if (c.expected == P2PFILE_OK) {
            EXPECT_TRUE(file.IsCompleteFile());
            EXPECT_EQ(file.GetVerifiedCount(), package.pieceCount);
            EXPECT_FALSE(fs::exists(dir / "data.pak.info")) << "a finished file has no record";
        }
    }
}

TEST(FileStore, FinishedFileIsNotTrustedWhenItsSideFileSaysOtherwise) {
    testsupport::TempDir dir;
    const PackageFile package = MakePackageFile(50000, 4096, 10);
    std::string middleBad = package.content;
    middleBad[20000] ^= 1;
    testsupport::WriteFile(dir / "data.pak", middleBad);
    // The record sits at P.zk.info beside the finished P and marks piece 4 absent, the very piece
    // damaged at byte 20000.
    WriteInfo(dir / "data.pak.zk.info", package, "1111.11111111");
    {
        GP2PFile file;
        // A record that does not claim every piece makes the finished check hash all of them, so
        // damage in the middle is found.
        EXPECT_EQ(Open(file, package, dir / "data.pak", P2PFILE_MODE_FINISHED), P2PFILE_INCORRECT);
    }
    // Every piece is checked then, so an intact file still counts as finished.
    testsupport::WriteFile(dir / "data.pak", package.content);
    GP2PFile file;
    EXPECT_EQ(Open(file, package, dir / "data.pak", P2PFILE_MODE_FINISHED), P2PFILE_OK);
}

TEST(FileStore, ZeroByteFileIsCreatedAndVerifiedLikeAnyOther) {
    testsupport::TempDir dir;
    // Zero bytes give zero pieces, yet the file still goes through creation, a record and the
    // final check.
    const PackageFile package = MakePackageFile(0, 4096, 11);
    ASSERT_EQ(package.pieceCount, 0u);
    const fs::path p = dir / "empty.txt";
    {
        GP2PFile file;
        ASSERT_EQ(Open(file, package, p, P2PFILE_MODE_NEW), P2PFILE_OK);
        EXPECT_EQ(file.GetCreateStatus(), P2PFILE_CREATE_DONE);
        EXPECT_TRUE(fs::exists(p.string() + ".zk"));
        // The record of a file with no pieces is expected to have this fixed size.
        EXPECT_EQ(fs::file_size(p.string() + ".zk.info"), 104u);
        // The check renames P.zk to P and removes the record, as the next assertions show, and it
        // still reports a computed digest.
        EXPECT_TRUE(file.CheckFileMD5());
        EXPECT_EQ(file.GetComputedMD5(), "d41d8cd98f00b204e9800998ecf8427e");
        EXPECT_TRUE(fs::exists(p));
        EXPECT_FALSE(fs::exists(p.string() + ".zk"));
        EXPECT_FALSE(fs::exists(p.string() + ".zk.info"));
    }
    GP2PFile finished;
    EXPECT_EQ(Open(finished, package, p, P2PFILE_MODE_FINISHED), P2PFILE_OK);
}

TEST(FileStore, InvalidArgumentsAndMissingFilesAreRefused) {
    testsupport::TempDir dir;
    const PackageFile package = MakePackageFile(10000, 1000, 12);
    const std::string p = (dir / "data.pak").string();
    // 10000 bytes in 1000-byte pieces give 10 pieces and 10 hashes; each case below changes one
    // argument from these values.
    const auto hashes = package.hashes;
    auto fewer = hashes;
    fewer.pop_back();
    struct Case {
        const char* name;
        std::string path;
        int64_t size;
        uint32_t count;
        uint32_t pieceSize;
        const std::vector<TZK::CORE::TzkDigest>* hashes;
        int32_t mode;
        int32_t expected;
    };
    // Size 10001 needs 11 pieces and 9000 needs 9, so a count of 10 fails both ways. Modes are
    // given as raw numbers, and 7 is the unknown one.
    const Case cases[] = {
        {"empty path", "", 10000, 10, 1000, &hashes, 0, P2PFILE_INVALID},
        {"hash list shorter than N", p, 10000, 10, 1000, &fewer, 0, P2PFILE_INVALID},
        {"pieces do not cover the file", p, 10001, 10, 1000, &hashes, 0, P2PFILE_INVALID},
        {"more pieces than the file needs", p, 9000, 10, 1000, &hashes, 0, P2PFILE_INVALID},
        {"piece size zero", p, 10000, 10, 0, &hashes, 0, P2PFILE_INVALID},
        {"unknown mode", p, 10000, 10, 1000, &hashes, 7, P2PFILE_INVALID},
        {"mode 2 given P instead of P.zk", p, 10000, 10, 1000, &hashes, 2, P2PFILE_INVALID},
        {"mode 2 without its data file", p + ".zk", 10000, 10, 1000, &hashes, 2, P2PFILE_NOT_EXIST},
        {"mode 3 without its file", p, 10000, 10, 1000, &hashes, 3, P2PFILE_NOT_EXIST},
    };
    // A fresh object for each case, so one refusal cannot affect the next.
    for (const Case& c : cases) {
        GP2PFile file;
        EXPECT_EQ(file.NewFile(c.path, package.id, c.size, c.count, c.pieceSize, *c.hashes, c.mode),
                  c.expected)
            << c.name;
    }
    GP2PFile file;
    // The second form accepts only a path ending in .zk; given one, a missing data file is
    // NOT_EXIST.
    EXPECT_EQ(file.NewFile(hashes, p, 10), P2PFILE_INVALID) << "second form needs a .zk path";
    EXPECT_EQ(file.NewFile(hashes, p + ".zk", 10), P2PFILE_NOT_EXIST);
}

TEST(FileStore, NewDownloadLargerThanTheFreeSpaceIsRefused) {
    testsupport::TempDir dir;
    const int64_t nSize = int64_t(1) << 50; // a petabyte
    const uint32_t nPieceSize = 0xFFFFFFFFu;
    // Pieces of 2^32-1 bytes need 262145 pieces to cover 2^50 bytes, since 262144 such pieces fall
    // 262144 bytes short.
    const auto nPieces = uint32_t((uint64_t(nSize) + nPieceSize - 1) / nPieceSize);
    // The hash list only has to hold as many entries as there are pieces.
    const std::vector<TZK::CORE::TzkDigest> hashes(nPieces);
    GP2PFile file;
    EXPECT_EQ(file.NewFile((dir / "huge.pak").string(), TZK::CPEER::TzkFileId(), nSize, nPieces,
                           nPieceSize, hashes, P2PFILE_MODE_NEW),
              P2PFILE_NO_SPACE);
    // The refusal comes before the .unfinish file is created.
    EXPECT_FALSE(fs::exists(dir / "huge.pak.zk.unfinish"));
}
