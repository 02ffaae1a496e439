/*
 * Tests piece-level I/O on a fully allocated GP2PFile: storing and verifying pieces against their
 * hashes, and range checks on index and length. It also covers when cached pieces reach P.zk and
 * P.zk.info, repair with PatchFile, and the final CheckFileMD5 that renames P.zk and drops the
 * record. The counters kept in the record close the file. OpenedFile gives each test its own
 * directory, package and file with a chosen cache capacity, and reads the record's map back as
 * text.
 */
#include "storage/GP2PFile.h"
#include "storage/GP2PFileInfo.h"

#include "StorageFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <atomic>

#include <filesystem>

using namespace storagetest;
using namespace TZK::P2P;
namespace fs = std::filesystem;

namespace {

// An opened, fully allocated P.zk for a package.
struct OpenedFile {
    testsupport::TempDir dir;
    PackageFile package;
    fs::path path;
    GP2PFile file;

    // path is built from dir, which is declared, and therefore constructed, before it.
    OpenedFile(size_t size, uint32_t pieceSize, uint32_t cache, unsigned seed = 20)
        : package(MakePackageFile(size, pieceSize, seed)), path(dir / "data.pak") {
        file.SetCacheCapacity(cache);
        EXPECT_EQ(Open(file, package, path, P2PFILE_MODE_NEW), P2PFILE_OK);
        AllocateAll(file);
    }

    fs::path Zk() const { return path.string() + ".zk"; }
    fs::path Info() const { return path.string() + ".zk.info"; }
    std::string InfoMap() const {
        const std::vector<uint8_t> bytes = ReadBytes(Info());
        GP2PFileInfo info;
        EXPECT_TRUE(info.Decode(bytes.data(), bytes.size(), package.pieceCount, nullptr));
        return MapText(info.m_PieceMap);
    }
};

} // namespace

TEST(PieceIo, LastPieceIsShorterAndReadsBackWithItsOwnLength) {
    // 37 bytes in 4-byte pieces make nine full pieces and a last piece of a single byte,
    // content[36].
    OpenedFile f(37, 4, 1);
    ASSERT_EQ(f.package.pieceCount, 10u);
    EXPECT_EQ(f.file.GetPieceLength(9), 1u);
    StorePieces(f.file, f.package, "");
    char buffer[4] = {};
    uint32_t nRead = 0;
    ASSERT_TRUE(f.file.ReadPiece(9, buffer, 4, &nRead));
    EXPECT_EQ(nRead, 1u);
    EXPECT_EQ(buffer[0], f.package.content[36]);
    EXPECT_FALSE(f.file.ReadPiece(9, buffer, 3, &nRead)) << "length must be the piece size";
    EXPECT_FALSE(f.file.ReadPiece(10, buffer, 4, &nRead));
    EXPECT_EQ(f.file.GetFileStatus(), P2PFILE_STATUS_ALL_STORED);
    EXPECT_EQ(ReadBytes(f.Zk()),
              std::vector<uint8_t>(f.package.content.begin(), f.package.content.end()));
}

TEST(PieceIo, BadPieceIsRejectedAndNothingIsWritten) {
    // 40000 bytes in 4096-byte pieces make 9 full pieces and one of 3136 bytes, 10 in all.
    OpenedFile f(40000, 4096, 1);
    StorePieces(f.file, f.package, "1");
    const std::vector<uint8_t> dataBefore = ReadBytes(f.Zk());
    const std::vector<uint8_t> infoBefore = ReadBytes(f.Info());

    std::string piece = f.package.Piece(2);
    // One flipped bit in piece 2 fails its hash. The piece is not marked, P.zk and the record stay
    // byte for byte the same, and a read of the piece is refused.
    piece[100] ^= 0x40;
    EXPECT_EQ(f.file.StorePiece(2, piece.data(), uint32_t(piece.size())), GP2PStoreResult::BadHash);
    EXPECT_FALSE(f.file.IsPieceExist(2));
    EXPECT_EQ(f.file.GetVerifiedCount(), 1u);
    EXPECT_EQ(ReadBytes(f.Zk()), dataBefore);
    EXPECT_EQ(ReadBytes(f.Info()), infoBefore);
    char buffer[4096];
    EXPECT_FALSE(f.file.ReadPiece(2, buffer, sizeof(buffer), nullptr));
}

TEST(PieceIo, IndexAndLengthFromTheNetworkAreRangeChecked) {
    OpenedFile f(10000, 1000, 1);
    const std::string piece = f.package.Piece(0);
    const std::string last = f.package.Piece(9);
    struct Case {
        const char* name;
        const char* data;
        uint32_t index;
        uint32_t length;
    };
    const Case cases[] = {
        {"index N", piece.data(), 10, 1000},
        {"index far out", piece.data(), 0xFFFFFFFFu, 1000},
        {"length one longer", piece.data(), 0, 1001},
        {"length one shorter", piece.data(), 0, 999},
        {"no data", nullptr, 0, 1000},
    };
    // StorePiece, WritePiece and VerifyPiece each refuse every case, and none of them counts a
    // piece as verified.
    for (const Case& c : cases) {
        EXPECT_EQ(f.file.StorePiece(c.index, c.data, c.length), GP2PStoreResult::OutOfRange)
            << c.name;
        EXPECT_FALSE(f.file.WritePiece(c.index, c.data, c.length)) << c.name;
        EXPECT_FALSE(f.file.VerifyPiece(c.index, c.data, c.length)) << c.name;
    }
    EXPECT_EQ(f.file.GetVerifiedCount(), 0u);
    // An out-of-range index yields a default digest instead of failing.
    EXPECT_EQ(f.file.GetPieceHash(10), TZK::CORE::TzkDigest());
    EXPECT_FALSE(f.file.IsPieceExist(0xFFFFFFFFu));
    // The right last piece at its right length still verifies, so the refusals above come from the
    // bad arguments alone.
    EXPECT_TRUE(f.file.VerifyPiece(9, last.data(), uint32_t(last.size())));
}

TEST(PieceIo, CacheOfTenIsWrittenTogetherOnTheTenthPiece) {
    // 20 pieces of 512 bytes with a cache of ten.
    OpenedFile f(size_t(20) * 512, 512, 10);
    // Nine pieces wait in the cache; none is on disk or in the record yet.
    StorePieces(f.file, f.package, "111111111");
    EXPECT_EQ(f.InfoMap(), std::string(20, '.'));
    // Served from the cache meanwhile, although the disk still holds zeros.
    char buffer[512];
    uint32_t nRead = 0;
    ASSERT_TRUE(f.file.ReadPiece(4, buffer, 512, &nRead));
    EXPECT_EQ(std::string(buffer, nRead), f.package.Piece(4));
    EXPECT_EQ(ReadBytes(f.Zk())[size_t(4) * 512], 0);

    // The tenth piece, index 9, fills the cache, and all ten are written and recorded together.
    StorePieces(f.file, f.package, "0000000001");
    EXPECT_EQ(f.InfoMap(), "1111111111..........");
    EXPECT_EQ(ReadBytes(f.Zk())[size_t(4) * 512], uint8_t(f.package.content[size_t(4) * 512]));
}

TEST(PieceIo, SideFileSavedWhilePiecesWaitInTheCacheDoesNotRecordThem) {
    testsupport::TempDir dir;
    // 6 MiB in 64 KiB pieces: 96 pieces.
    const PackageFile package = MakePackageFile(size_t(6) * 1024 * 1024, 65536, 21);
    const fs::path path = dir / "data.pak";
    GP2PFile file;
    file.SetCacheCapacity(10);
    ASSERT_EQ(Open(file, package, path, P2PFILE_MODE_NEW), P2PFILE_OK);
    ASSERT_EQ(file.AllocationSpace(nullptr), 1);
    // Thirteen pieces, 0 to 12, are stored: the tenth fills the cache and flushes 0 to 9, leaving
    // 10 to 12 in it.
    StorePieces(file, package, "1111111111111");  // ten written together, three cached
    // The next pre-allocation step saves the side file while three pieces wait in the cache; a
    // kill now loses them, so the record must not claim them.
    ASSERT_EQ(file.AllocationSpace(nullptr), 1);
    const std::vector<uint8_t> bytes = ReadBytes(path.string() + ".zk.info");
    GP2PFileInfo info;
    ASSERT_TRUE(info.Decode(bytes.data(), bytes.size(), package.pieceCount, nullptr));
    // Only the first 14 entries are compared: 0 to 9 present, 10 to 12 not recorded, and 13 never
    // stored.
    EXPECT_EQ(std::vector<uint8_t>(info.m_PieceMap.begin(), info.m_PieceMap.begin() + 14),
              Map("1111111111...."));
    EXPECT_TRUE(file.IsPieceExist(12)) << "still present for this run, served from the cache";
}

TEST(PieceIo, PieceAlreadyPresentIsNotStoredAgain) {
    OpenedFile f(4096, 1024, 1);
    StorePieces(f.file, f.package, "1");
    const std::string piece = f.package.Piece(0);
    // A second store of a present piece answers AlreadyPresent, WritePiece still accepts it, and
    // the verified count stays at one.
    EXPECT_EQ(f.file.StorePiece(0, piece.data(), 1024), GP2PStoreResult::AlreadyPresent);
    EXPECT_TRUE(f.file.WritePiece(0, piece.data(), 1024));
    EXPECT_EQ(f.file.GetVerifiedCount(), 1u);
}

TEST(PieceIo, PatchFileClearsDamagedPiecesAndCountsTheirBytes) {
    // 10300 bytes in 1000-byte pieces make ten full pieces and one of 300, 11 in all. Bytes 3500
    // and 10100 lie in pieces 3 and 10.
    OpenedFile f(10 * 1000 + 300, 1000, 1);
    StorePieces(f.file, f.package, "");
    {
        std::string data = f.package.content;
        data[3500] ^= 1;  // piece 3
        data[10100] ^= 1; // piece 10, the short last one
        testsupport::WriteFile(f.Zk(), data);
    }
    uint64_t nBad = 0;
    ASSERT_TRUE(f.file.PatchFile(&nBad));
    // nBad adds each damaged piece's own length: 1000 for piece 3 plus 300 for the short piece 10.
    EXPECT_EQ(nBad, 1000u + 300u);
    EXPECT_EQ(MapText(f.file.GetPieceMap()), "111.111111.");
    EXPECT_EQ(f.InfoMap(), "111.111111.");
    EXPECT_EQ(f.file.GetFileStatus(), P2PFILE_STATUS_DOWNLOADING);
    // Storing only pieces 3 and 10 again makes the file whole, and the final check then passes.
    StorePieces(f.file, f.package, "00010000001");
    EXPECT_TRUE(f.file.CheckFileMD5());
}

TEST(PieceIo, StoppedCheckAndRepairLeaveTheFileAsTheyFoundIt) {
    OpenedFile f(10 * 1000, 1000, 1);
    StorePieces(f.file, f.package, "");
    std::string data = f.package.content;
    data[3500] ^= 1; // piece 3
    testsupport::WriteFile(f.Zk(), data);
    // A stop flag that is already set makes both check and repair return false before they change
    // anything.
    const std::atomic<bool> stop{true};

    EXPECT_FALSE(f.file.CheckFileMD5(&stop));
    EXPECT_EQ(f.file.GetFileStatus(), P2PFILE_STATUS_ALL_STORED) << "still waits for its check";
    EXPECT_EQ(f.file.GetComputedMD5(), "");
    uint64_t nBad = 0;
    EXPECT_FALSE(f.file.PatchFile(&nBad, &stop));
    EXPECT_EQ(MapText(f.file.GetPieceMap()), "1111111111") << "no piece was hashed";
    EXPECT_TRUE(fs::exists(f.Zk()));

    // With the flag clear, the repair runs through and clears piece 3.
    const std::atomic<bool> go{false};
    ASSERT_TRUE(f.file.PatchFile(&nBad, &go));
    EXPECT_EQ(MapText(f.file.GetPieceMap()), "111.111111");
}

TEST(PieceIo, FinalCheckGivesTheFileItsNameAndRemovesTheSideFile) {
    OpenedFile f(30000, 4096, 3);
    // The target name is resolved in the same directory as P.zk.
    f.file.SetTargetName("Setup.exe");
    StorePieces(f.file, f.package, "");
    EXPECT_EQ(f.file.GetFileStatus(), P2PFILE_STATUS_ALL_STORED);
    ASSERT_TRUE(f.file.CheckFileMD5());
    EXPECT_EQ(f.file.GetFileStatus(), P2PFILE_STATUS_VERIFIED);
    // The computed digest is expected to equal the text of the package id.
    EXPECT_EQ(f.file.GetComputedMD5(), f.package.id.GetText());
    EXPECT_TRUE(fs::exists(f.dir / "Setup.exe"));
    EXPECT_FALSE(fs::exists(f.Zk()));
    EXPECT_FALSE(fs::exists(f.Info()));
    // Still serving peers from the renamed file, and never writing a record again.
    char buffer[4096];
    uint32_t nRead = 0;
    ASSERT_TRUE(f.file.ReadPiece(2, buffer, 4096, &nRead));
    EXPECT_EQ(std::string(buffer, nRead), f.package.Piece(2));
    // Counting uploads and calling WriteCacheData after the check still succeed, but no record is
    // written under either name.
    f.file.AddUploadBytes(4096);
    EXPECT_TRUE(f.file.WriteCacheData());
    EXPECT_FALSE(fs::exists(f.Info()));
    EXPECT_FALSE(fs::exists((f.dir / "Setup.exe").string() + ".info"));
}

TEST(PieceIo, FinalCheckOfWrongContentFailsAndKeepsTheDataFile) {
    OpenedFile f(30000, 4096, 3);
    StorePieces(f.file, f.package, "");
    std::string data = f.package.content;
    data[29999] ^= 1;
    testsupport::WriteFile(f.Zk(), data);
    // A failed check leaves the status CHECK_FAILED and keeps both the data file and the record.
    EXPECT_FALSE(f.file.CheckFileMD5());
    EXPECT_EQ(f.file.GetFileStatus(), P2PFILE_STATUS_CHECK_FAILED);
    EXPECT_TRUE(fs::exists(f.Zk()));
    EXPECT_TRUE(fs::exists(f.Info()));
}

TEST(PieceIo, FinalCheckSwitchedOffPassesWithoutHashing) {
    OpenedFile f(30000, 4096, 3);
    StorePieces(f.file, f.package, "");
    testsupport::WriteFile(f.Zk(), std::string(30000, 'z'));
    // With the check switched off, content of all 'z' still passes, is renamed to P, and no digest
    // is computed.
    f.file.SetMd5Check(false);
    EXPECT_TRUE(f.file.CheckFileMD5());
    EXPECT_TRUE(fs::exists(f.path));
    EXPECT_EQ(f.file.GetComputedMD5(), "");
}

TEST(PieceIo, SourceCountersAreKeptInTheSideFile) {
    // 8192 bytes in 1024-byte pieces make 8 pieces, with a cache of two.
    OpenedFile f(8192, 1024, 2);
    StorePieces(f.file, f.package, "11");
    f.file.AddDownloadBytes(1024, P2PFILE_CHANNEL_PEER);
    f.file.AddDownloadBytes(1024, P2PFILE_CHANNEL_HTTP);
    f.file.AddUploadBytes(777);
    // The counters are added between two flushes; storing pieces 2 and 3 fills the cache again,
    // and the record saved with them carries the counters.
    StorePieces(f.file, f.package, "0011");
    const std::vector<uint8_t> bytes = ReadBytes(f.Info());
    GP2PFileInfo info;
    ASSERT_TRUE(info.Decode(bytes.data(), bytes.size(), 8, nullptr));
    EXPECT_EQ(info.m_nPeerBytes, 1024u);
    EXPECT_EQ(info.m_nHttpBytes, 1024u);
    // Each 1024-byte download call is expected to count as one piece of its channel.
    EXPECT_EQ(info.m_nPeerPieces, 1u);
    EXPECT_EQ(info.m_nHttpPieces, 1u);
    EXPECT_EQ(info.m_nUploadBytes, 777u);
    EXPECT_EQ(MapText(info.m_PieceMap), "1111....");
}

TEST(PieceIo, ClearedMapStartsTheFileAgain) {
    OpenedFile f(8192, 1024, 1);
    StorePieces(f.file, f.package, "");
    // ClearPieceMap forgets every piece, both in memory and in the record, and puts a fully stored
    // file back to downloading.
    ASSERT_TRUE(f.file.ClearPieceMap());
    EXPECT_EQ(f.file.GetVerifiedCount(), 0u);
    EXPECT_EQ(f.InfoMap(), "........");
    EXPECT_EQ(f.file.GetFileStatus(), P2PFILE_STATUS_DOWNLOADING);
}
