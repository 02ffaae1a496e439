/*
 * Exercises the package unpacker. Each test builds zip archives with the test-support writer in a
 * fresh temporary folder, unpacks them into pkg/TorrentConfig, and checks both the returned flag
 * and what landed on disk. A successful unpack reports every file member under a normalised
 * relative name. A bad member name, a duplicate, a link in the target, a damaged or missing
 * archive each fail the whole call, report no members and write nothing outside the target.
 */
#include "config/TzkUnzip.h"

#include "TempDir.h"
#include "ZipWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using TZK::CPEER::UncompressFile;
using TZK::CPEER::UncompressFileFolder;

class UnzipTest : public testing::Test {
protected:
    // The target is created up front, so pkg/evil.xml sits exactly one level above it, where a
    // leading '../' would land.
    UnzipTest() { fs::create_directories(target()); }

    fs::path target() const { return dir / "pkg" / "TorrentConfig"; }

    // Each call writes a new numbered file (a1.zip, a2.zip, ...), so archives built in one test
    // never overwrite each other. EXPECT is used instead of ASSERT because the helper returns a
    // value.
    std::string Archive(const std::vector<std::pair<std::string, std::string>>& contents) {
        std::string path = (dir / ("a" + std::to_string(++count) + ".zip")).string();
        quarrowpack::ZipWriter zip(path);
        for (const auto& member : contents) {
            EXPECT_TRUE(zip.Add(member.first, member.second));
        }
        EXPECT_TRUE(zip.Close());
        return path;
    }

    // Fills the fixture's member list, which the tests read back after each call.
    bool Unpack(const std::string& archive) {
        return UncompressFileFolder(archive, target().string(), members);
    }

    TempDir dir;
    int count = 0;
    std::vector<std::string> members;
};

TEST_F(UnzipTest, UnpacksMembersUnderTheirRelativeNames) {
    // The directory entry sub/ is not reported, the backslash becomes a slash, and './' and
    // doubled slashes collapse, leaving three names in archive order.
    ASSERT_TRUE(Unpack(Archive(
        {{"Server.xml", "s"}, {"sub/", ""}, {"sub\\Version.xml", "v"}, {"./x//y.xml", "y"}})));
    EXPECT_EQ((std::vector<std::string>{"Server.xml", "sub/Version.xml", "x/y.xml"}), members);
    EXPECT_EQ("v", ReadFile(target() / "sub" / "Version.xml"));
    EXPECT_EQ("y", ReadFile(target() / "x" / "y.xml"));
}

TEST_F(UnzipTest, RefusesHostileArchivesWithoutWritingOutside) {
    const std::string outside = (dir / "pkg" / "evil.xml").string();
    // Each of these follows a valid good.xml: dot-dot paths with either separator, the absolute
    // path of pkg/evil.xml, and a bare '..'.
    for (const std::string& name :
         {std::string("../evil.xml"), std::string("sub/../../evil.xml"),
          std::string(R"(sub\..\..\evil.xml)"), outside, std::string("..")}) {
        EXPECT_FALSE(Unpack(Archive({{"good.xml", "g"}, {name, "evil"}}))) << name;
        // good.xml came first, yet a refused archive reports no members at all.
        EXPECT_TRUE(members.empty());
        EXPECT_FALSE(fs::exists(outside)) << name;
    }
    // Two members with the same name also fail the whole archive.
    EXPECT_FALSE(Unpack(Archive({{"a.xml", "1"}, {"a.xml", "2"}}))) << "duplicate names";
}

TEST_F(UnzipTest, NeverFollowsALinkInTheTarget) {
    WriteFile(dir / "secret.txt", "keep");
    // link.xml already exists in the target as a symbolic link to a file outside it, so unpacking
    // must fail rather than write through it.
    fs::create_symlink(dir / "secret.txt", target() / "link.xml");
    EXPECT_FALSE(Unpack(Archive({{"link.xml", "overwritten"}})));
    EXPECT_EQ("keep", ReadFile(dir / "secret.txt"));
}

TEST_F(UnzipTest, RefusesBrokenArchives) {
    // A 5000-byte member gives bytes to cut and corrupt; the damaged copies below all derive from
    // this good archive.
    const std::string good = Archive({{"Version.xml", std::string(5000, 'v')}});
    const std::string bytes = ReadFile(good);

    // Dropping the last 30 bytes cuts off the archive's end.
    WriteFile(dir / "truncated.zip", bytes.substr(0, bytes.size() - 30));
    EXPECT_FALSE(Unpack((dir / "truncated.zip").string()));

    // Starts with the zip local header signature but has no valid structure behind it.
    WriteFile(dir / "garbage.zip", "PK\x03\x04 this is not an archive at all");
    EXPECT_FALSE(Unpack((dir / "garbage.zip").string()));

    // A flipped byte in the compressed data fails the member's check.
    std::string damaged = bytes;
    damaged[50] = static_cast<char>(damaged[50] ^ 0x55);
    WriteFile(dir / "damaged.zip", damaged);
    EXPECT_FALSE(Unpack((dir / "damaged.zip").string()));

    // A path that does not exist fails like a broken archive.
    EXPECT_FALSE(Unpack((dir / "missing.zip").string()));
}

TEST_F(UnzipTest, SingleMemberPackageExtractsOnlyTheFirst) {
    // Only the first member is written; the second never reaches the disk.
    ASSERT_TRUE(
        UncompressFile(Archive({{"Torrent-1.xml", "t"}, {"other.xml", "o"}}), target().string()));
    EXPECT_EQ("t", ReadFile(target() / "Torrent-1.xml"));
    EXPECT_FALSE(fs::exists(target() / "other.xml"));
    // The single-member call refuses a climbing name too.
    EXPECT_FALSE(UncompressFile(Archive({{"../x.xml", "t"}}), target().string()));
}

TEST(MemberNames, Normalised) {
    struct Case {
        const char* name;
        const char* relative; // null: refused
    };
    // '..x' passes because only a whole '..' component climbs. '/etc/passwd' and '\x' are
    // absolute, 'a/../b' is refused even though it stays inside, './' normalises to nothing, and a
    // newline is rejected.
    for (const Case& c : {Case{"a.xml", "a.xml"}, Case{"./a/./b.xml", "a/b.xml"},
                          Case{"a//b", "a/b"}, Case{"..x/y", "..x/y"}, Case{"", nullptr},
                          Case{"/etc/passwd", nullptr}, Case{"\\x", nullptr},
                          Case{"a/../b", nullptr}, Case{"./", nullptr}, Case{"a\nb", nullptr}}) {
        std::string relative;
        const bool ok = TZK::CPEER::NormaliseMemberName(c.name, relative);
        EXPECT_EQ(c.relative != nullptr, ok) << c.name;
        // Only accepted names are compared with their expected form.
        if (ok && c.relative != nullptr) {
            EXPECT_EQ(c.relative, relative);
        }
    }
}

} // namespace
