/*
 * Tests the package reader, FileSystem, against files made by SkinPackageBuilder. Each
 * parameterised test runs twice, once on a gzip-compressed file and once on a plain one. Read
 * opens a fresh FileSystem for every lookup, returns the entry's bytes and reports through `found`
 * whether the entry exists. The checks cover names matched without regard to case where the first
 * match wins, flagged entries that carry no data, damaged layouts that must fail, and files that
 * are missing or hold a broken compressed stream.
 */
#include "ui/resources/FileSystem.h"

#include "SkinPackageBuilder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using namespace BrimbleUI;
using testsupport::TempDir;
using uitest::Le32;
using uitest::PackageBytes;
using uitest::WritePackage;

namespace {

std::string Read(const std::filesystem::path& path, const std::string& name, bool* found) {
    FileSystem package;
    EXPECT_TRUE(package.Open(path.string()));
    std::vector<char> data;
    *found = package.ReadFile(name, data);
    return std::string(data.begin(), data.end());
}

class SkinPackage : public ::testing::TestWithParam<bool> {
protected:
    TempDir dir;
    std::filesystem::path path = dir / "skin.dat";
    // GetParam() picks the storage: true writes gzip, false writes plain bytes.
    void Write(const std::string& bytes) { WritePackage(path, bytes, GetParam()); }
};

TEST_P(SkinPackage, FindsEntriesIgnoringCaseFirstMatchWins) {
    Write(PackageBytes({{"MainDialog.xml", "<BrimbleUI/>"},
                        {"btn_save_Normal.png", "first"},
                        {"BTN_SAVE_NORMAL.PNG", "second"},
                        {"empty", ""}}));
    bool found = false;
    EXPECT_EQ(Read(path, "btn_save_normal.png", &found), "first");
    EXPECT_TRUE(found);
    EXPECT_EQ(Read(path, "maindialog.XML", &found), "<BrimbleUI/>");
    EXPECT_TRUE(found);
    // An entry of zero length is still found, and it yields an empty string.
    EXPECT_EQ(Read(path, "empty", &found), "");
    EXPECT_TRUE(found);
    Read(path, "missing.png", &found);
    EXPECT_FALSE(found);
}

TEST_P(SkinPackage, EntryWithFlagHasNoDataAfterItsLength) {
    // The flagged entry claims 1000 bytes, but its successor's header follows its length field.
    std::string bytes = Le32(2);
    // A reader that skipped the claimed 1000 bytes would jump past a.xml and fail to find it.
    bytes += '\x01' + Le32(3) + "dir" + Le32(1000);
    bytes += '\x00' + Le32(5) + "a.xml" + Le32(2) + "ok";
    Write(bytes);
    bool found = false;
    EXPECT_EQ(Read(path, "a.xml", &found), "ok");
    EXPECT_TRUE(found);
}

TEST_P(SkinPackage, DamagedPackagesFailWithoutReadingPastTheEnd) {
    const std::string good = PackageBytes({{"a.png", "aaaa"}, {"b.png", "bbbbbbbb"}});
    struct Case {
        const char* what;
        std::string bytes;
        const char* wanted;
    } cases[] = {
        {"empty file", "", "b.png"},
        {"count only", Le32(5), "b.png"},
        {"cut inside the wanted data", good.substr(0, good.size() - 3), "b.png"},
        {"cut inside a header", good.substr(0, 6), "b.png"},
        {"count larger than the entries", Le32(1000) + good.substr(4), "c.png"},
        {"huge name length", Le32(1) + '\0' + Le32(0xFFFFFFFFu) + "b.png", "b.png"},
        {"huge data length of the wanted entry",
         Le32(1) + '\0' + Le32(5) + "b.png" + Le32(0xFFFFFFFFu) + "short", "b.png"},
        {"huge data length before it",
         Le32(2) + '\0' + Le32(5) + "a.png" + Le32(0xFFFFFFF0u) + "aaaa" + '\0' + Le32(5) +
             "b.png" + Le32(1) + "b",
         "b.png"},
    };
    // Every case overwrites the same file, and SCOPED_TRACE puts the case's name into any failure
    // message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.bytes);
        bool found = true;
        Read(path, c.wanted, &found);
        EXPECT_FALSE(found);
    }
}

INSTANTIATE_TEST_SUITE_P(StoredAs, SkinPackage, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& stored) {
                             // The suffix names each instance, for example
                             // StoredAs/SkinPackage.EntryWithFlagHasNoDataAfterItsLength/Gzip.
                             return stored.param ? "Gzip" : "Plain";
                         });

TEST(SkinPackageFile, MissingOrCorruptFileFails) {
    TempDir dir;
    FileSystem package;
    EXPECT_FALSE(package.Open((dir / "absent.dat").string()));

    // A gzip header followed by bytes that are not a deflate stream.
    std::string corrupt = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03";
    corrupt += std::string(64, '\xff');
    testsupport::WriteFile(dir / "corrupt.dat", corrupt);
    // Open still succeeds on the corrupt file, so the damage has to show up as a failed ReadFile.
    ASSERT_TRUE(package.Open((dir / "corrupt.dat").string()));
    std::vector<char> data;
    EXPECT_FALSE(package.ReadFile("a.png", data));
}

} // namespace
