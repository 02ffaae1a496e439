/*
 * Checks the side-file record that holds a file's sizes, id, piece map and transfer counters. A
 * hand-written record must decode field by field, and the same fields must encode back to the same
 * bytes. Short, altered or mismatched records must be refused without touching the target. The
 * file store must read the record from the .info path and write it back unchanged, and
 * GP2PSideFile::Replace must keep the old record when a write fails.
 */
#include "core/TzkSHA1.h"
#include "storage/GP2PFile.h"
#include "storage/GP2PFileInfo.h"
#include "storage/GP2PSideFile.h"

#include "StorageFixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace storagetest;
using TZK::P2P::GP2PFile;
using TZK::P2P::GP2PFileInfo;
using TZK::P2P::GP2PSideFile;

namespace {

// Written by hand from the record layout: N = 3 pieces of 4 bytes over a 10-byte file, pieces 0
// and 2 stored, 4 bytes from peers, 6 over HTTP, one piece each, 0x0102030405060708 uploaded.
const char* const kRecordHex = R"(
    6b00000000000000  0a00000000000000  0300000000000000  0400000000000000  0a00000000000000
    3031323334353637383961626364656630313233343536373839616263646566
    310031
    0400000000000000  0600000000000000  01000000  01000000  0807060504030201)";
const char* const kRecordId = "0123456789abcdef0123456789abcdef";

// Ten bytes whose pieces 0 and 2 hash as listed; piece 1 on disk is damaged.
const std::string kContent = "abcdEFGHij";

// SHA-1 of each 4-byte slice of kContent. substr clips the last slice to "ij", giving hashes for
// pieces of 4, 4 and 2 bytes.
std::vector<TZK::CORE::TzkDigest> ContentHashes() {
    std::vector<TZK::CORE::TzkDigest> hashes;
    for (size_t offset = 0; offset < kContent.size(); offset += 4) {
        const std::string piece = kContent.substr(offset, 4);
        hashes.push_back(TZK::CORE::CSHA1::Hash(piece.data(), piece.size()));
    }
    return hashes;
}

} // namespace

TEST(SideFile, HandWrittenRecordDecodesFieldByField) {
    const std::vector<uint8_t> bytes = Hex(kRecordHex);
    // 107 is the 104 fixed bytes plus one map byte per piece for 3 pieces. Bytes 72 to 74 are the
    // map, '1', 0, '1'.
    ASSERT_EQ(bytes.size(), 107u);
    EXPECT_EQ(bytes[72], 0x31);
    EXPECT_EQ(bytes[73], 0x00);
    EXPECT_EQ(bytes[74], 0x31);

    GP2PFileInfo info;
    std::string reason;
    ASSERT_TRUE(info.Decode(bytes.data(), bytes.size(), 3, &reason)) << reason;
    EXPECT_EQ(info.m_nAllocatedLength, 10u);
    EXPECT_EQ(info.GetPieceCount(), 3u);
    EXPECT_EQ(info.m_nPieceSize, 4u);
    EXPECT_EQ(info.m_nFileSize, 10u);
    EXPECT_EQ(std::string(info.m_szFileId, 32), kRecordId);
    EXPECT_EQ(MapText(info.m_PieceMap), "1.1");
    EXPECT_EQ(info.m_nPeerBytes, 4u);
    EXPECT_EQ(info.m_nHttpBytes, 6u);
    EXPECT_EQ(info.m_nPeerPieces, 1u);
    EXPECT_EQ(info.m_nHttpPieces, 1u);
    EXPECT_EQ(info.m_nUploadBytes, 0x0102030405060708u);
}

TEST(SideFile, FieldsEncodeToTheHandWrittenBytes) {
    GP2PFileInfo info;
    info.m_nAllocatedLength = 10;
    info.m_nPieceSize = 4;
    info.m_nFileSize = 10;
    std::memcpy(info.m_szFileId, kRecordId, 32);
    info.m_PieceMap = Map("1.1");
    info.m_nPeerBytes = 4;
    info.m_nHttpBytes = 6;
    info.m_nPeerPieces = 1;
    info.m_nHttpPieces = 1;
    info.m_nUploadBytes = 0x0102030405060708u;
    EXPECT_EQ(ToHex(info.Encode()), ToHex(Hex(kRecordHex)));
}

TEST(SideFile, DecodeRefusesRecordsThatDoNotFit) {
    const std::vector<uint8_t> good = Hex(kRecordHex);
    struct Case {
        const char* name;
        size_t offset; // byte to replace (or the length to cut at when cut is set)
        uint8_t value;
        bool cut;
    };
    // Two cases cut the record short: one below the 104 fixed bytes, one a byte short of the map.
    // The rest overwrite one byte in a field the decoder cross-checks.
    const Case cases[] = {
        {"shorter than the fixed fields", 103, 0, true},
        {"shorter than its map", 106, 0, true},
        {"record size field not 104 + N", 0, 0x6c, false},
        {"piece count differs", 16, 4, false},
        {"piece size zero", 24, 0, false},
        {"pieces do not cover the file", 32, 13, false},
        {"allocated beyond the file", 8, 11, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.cut) {
            bytes.resize(c.offset);
        } else {
            bytes[c.offset] = c.value;
        }
        GP2PFileInfo info;
        // The record holds 4 here, so any partial decode of a refused record would show in this
        // field.
        info.m_nPieceSize = 77;
        EXPECT_FALSE(info.Decode(bytes.data(), bytes.size(), 3, nullptr)) << c.name;
        EXPECT_EQ(info.m_nPieceSize, 77u) << c.name << ": a refused record changes nothing";
    }
    GP2PFileInfo info;
    // Even an untouched record is refused when the caller expects a different piece count.
    EXPECT_FALSE(info.Decode(good.data(), good.size(), 4, nullptr)) << "torrent has 4 pieces";
}

TEST(SideFile, TrailingBytesAreIgnoredAndStrangeMapBytesReadAsMissing) {
    std::vector<uint8_t> bytes = Hex(kRecordHex);
    // 0x32 is neither '1' nor 0 and reads as a missing piece. The extra byte pushed after the
    // record does not stop the decode.
    bytes[72] = 0x32;
    bytes.push_back(0xEE);
    GP2PFileInfo info;
    ASSERT_TRUE(info.Decode(bytes.data(), bytes.size(), 3, nullptr));
    EXPECT_EQ(MapText(info.m_PieceMap), "..1");
}

TEST(SideFile, ZeroPieceRecordOfAnEmptyFile) {
    GP2PFileInfo info;
    // A zero piece size is refused, so even the empty record needs a nonzero one.
    info.m_nPieceSize = 4;
    const std::vector<uint8_t> bytes = info.Encode();
    ASSERT_EQ(bytes.size(), 104u);
    GP2PFileInfo back;
    ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), 0, nullptr));
    EXPECT_EQ(back.GetPieceCount(), 0u);
    EXPECT_EQ(back.m_nFileSize, 0u);
}

// The record on disk is read by the file store, and the file store writes it back byte for byte.
TEST(SideFile, FileStoreReadsTheRecordAndWritesTheSameBytesBack) {
    testsupport::TempDir dir;
    const auto data = dir / "game.pak.zk";
    std::string damaged = kContent;
    // Byte 5 lies in piece 1, which the record already marks missing.
    damaged[5] = 'x';
    testsupport::WriteFile(data, damaged);
    const std::vector<uint8_t> record = Hex(kRecordHex);
    testsupport::WriteFile(dir / "game.pak.zk.info", std::string(record.begin(), record.end()));

    GP2PFile file;
    // This form of NewFile takes the hashes, the data path and the piece count. Its results show
    // the record was read from the path with .info appended.
    ASSERT_EQ(file.NewFile(ContentHashes(), data.string(), 3), TZK::P2P::P2PFILE_OK);
    EXPECT_EQ(std::string(file.GetFileId().GetText()), kRecordId);
    EXPECT_EQ(file.GetFileSize(), 10);
    EXPECT_EQ(file.GetPieceSize(), 4u);
    EXPECT_EQ(MapText(file.GetPieceMap()), "1.1");
    EXPECT_EQ(file.GetVerifiedCount(), 2u);
    EXPECT_EQ(file.GetUploadBytes(), 0x0102030405060708u);

    // Re-hashing finds the same map; the record is rewritten whole.
    uint64_t nBad = 0;
    ASSERT_TRUE(file.PatchFile(&nBad));
    // Only piece 1 fails, 4 bytes, and it was already missing. The map and counters stay the same,
    // so the rewritten record matches byte for byte.
    EXPECT_EQ(nBad, 4u);
    EXPECT_EQ(ToHex(ReadBytes(dir / "game.pak.zk.info")), ToHex(Hex(kRecordHex)));
}

// A write that fails half-way (the file size limit stands in for a full disk) leaves the old
// record exactly as it was and no temporary file behind.
TEST(SideFile, FailedReplacementLeavesTheOldRecordIntact) {
    testsupport::TempDir dir;
    const auto path = dir / "big.zk.info";
    GP2PFileInfo info;
    // 5000 one-byte pieces make a 5104-byte record, which is over the 4096-byte limit set below.
    info.m_nPieceSize = 1;
    info.m_nFileSize = 5000;
    info.m_PieceMap.assign(5000, 0);
    const std::vector<uint8_t> oldBytes = info.Encode();
    ASSERT_TRUE(GP2PSideFile::Replace(path.string(), oldBytes));

    info.m_PieceMap.assign(5000, '1');
    info.m_nHttpBytes = 5000;
    const std::vector<uint8_t> newBytes = info.Encode();

    // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool bReplaced = GP2PSideFile::Replace(path.string(), newBytes);
    const int nError = errno;
    // The limit is lifted before the checks, so a failing check cannot leave the process unable to
    // write.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_FALSE(bReplaced);
    EXPECT_EQ(nError, EFBIG);
    EXPECT_EQ(ReadBytes(path), oldBytes);
    EXPECT_FALSE(std::filesystem::exists(GP2PSideFile::TempPath(path.string())));

    // With the limit lifted the same bytes go through, so the failure came from the limit alone.
    ASSERT_TRUE(GP2PSideFile::Replace(path.string(), newBytes));
    EXPECT_EQ(ReadBytes(path), newBytes);
}
