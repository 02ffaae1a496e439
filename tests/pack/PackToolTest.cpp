/*
 * Runs the built quarrow-pack program as a child process on two fixed input files and compares
 * what it writes with reference files: the members of Config.zip and the torrent zip,
 * ClientConfig.xml and the mirror copies. Further tests pack a second version and then repack the
 * first to check the merged Version.xml, read the --help text, and feed options or input folders
 * the tool must refuse. Bad options must exit with 2 and unusable input folders with 1. Each test
 * gets its own temporary folder from the fixture, whose constructor writes the inputs.
 */
#include "config/TzkUnzip.h"

#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The reference files only match while WriteInputs and the options in PackVersion stay as they
// are.
const fs::path kReference = fs::path(QUARROW_PACK_REFERENCE_DIR);

// QUARROW_BIN_DIR selects the build folder; without it the tool is looked for in the current
// folder.
std::string Tool() {
    const char* bin = std::getenv("QUARROW_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/quarrow-pack";
}

// Runs quarrow-pack; its exit status (messages go to stderr, captured for failures).
int Pack(const std::vector<std::string>& arguments, const TempDir& dir,
         std::string* messages = nullptr) {
    std::vector<std::string> argv{Tool()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    testsupport::ChildProcess::Options options;
    options.stderrPath = (dir / "stderr.txt").string();
    // The child gets 60 seconds. Its stderr goes to a file in the test folder, which is read back
    // whatever the status, so failure messages can show it.
    const int status = testsupport::RunCommand(argv, std::chrono::seconds(60), options).status;
    if (messages != nullptr) {
        *messages = ReadFile(dir / "stderr.txt");
    }
    return status;
}

// The fixed inputs behind the reference files.
void WriteInputs(const fs::path& input) {
    fs::create_directories(input);
    // a.bin is 40000 bytes following (i*7+3) mod 251, a repeatable pattern that needs three
    // 16384-byte pieces.
    std::string a(40000, '\0');
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<char>((i * 7 + 3) % 251);
    }
    WriteFile(input / "a.bin", a);
    std::string b;
    for (int i = 0; i < 100; ++i) {
        b += "hello quarrow\n";
    }
    WriteFile(input / "b.txt", b);
}

// Returns the member names in the order the archive gives them. A failed extraction is recorded as
// a test failure, but the test goes on with whatever names were collected.
std::vector<std::string> Unzip(const fs::path& archive, const fs::path& folder) {
    std::vector<std::string> members;
    fs::create_directories(folder);
    EXPECT_TRUE(TZK::CPEER::UncompressFileFolder(archive.string(), folder.string(), members))
        << archive;
    return members;
}

class PackToolTest : public testing::Test {
protected:
    PackToolTest() { WriteInputs(dir / "in"); }

    // Every call uses the same input, config URL, 16384-byte pieces and output folder, so repeated
    // calls in one test write into the same out folder; messages is overwritten by each call.
    int PackVersion(const std::string& version, const std::vector<std::string>& extra) {
        std::vector<std::string> arguments{
            "--input",      (dir / "in").string(),     "--version",    version,
            "--config-url", "http://cfg.example/game", "--piece-size", "16384",
            "--out",        (dir / "out").string(),    "--quiet"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return Pack(arguments, dir, &messages);
    }

    // Members are initialised before the constructor body runs, so dir exists when the inputs are
    // written into dir/in.
    TempDir dir{"quarrow-pack-test"};
    std::string messages;
};

// Packs version 1.0 with every optional list filled, then checks that each zip holds exactly its
// three members, each byte-equal to a reference file, and that the mirror folder holds unchanged
// copies of the inputs.
TEST_F(PackToolTest, WritesTheReferencePackages) {
    ASSERT_EQ(0, PackVersion("1.0", {"--mirror", "http://m1.example/pkg", "--mirror",
                                     "http://m2.example/pkg/", "--tracker", "10.0.0.1:9000",
                                     "--nat", "10.0.0.2:9001", "--super-node", "10.0.0.3", "--ping",
                                     "ping.example", "--attribute", "HttpDownThreadNum=6"}))
        << messages;
    const fs::path out = dir / "out";
    // Comparing whole vectors also checks the member order inside the zip.
    EXPECT_EQ((std::vector<std::string>{"Server.xml", "Attribute.xml", "Version.xml"}),
              Unzip(out / "config" / "Config.zip", dir / "server"));
    const std::vector<std::string> torrent =
        Unzip(out / "config" / "Torrent-1.0.zip", dir / "torrent");
    EXPECT_EQ((std::vector<std::string>{"Torrent.xml", "a475b8789602d1420512c075b82110ba.xml",
                                        "111f219f3f02ea2741217e9f816ded69.xml"}),
              torrent);
    for (const char* name : {"Server.xml", "Attribute.xml", "Version.xml"}) {
        EXPECT_EQ(ReadFile(kReference / name), ReadFile(dir / "server" / name)) << name;
    }
    for (const std::string& name : torrent) {
        EXPECT_EQ(ReadFile(kReference / name), ReadFile(dir / "torrent" / name)) << name;
    }
    EXPECT_EQ(ReadFile(kReference / "ClientConfig.xml"), ReadFile(out / "ClientConfig.xml"));
    EXPECT_EQ(ReadFile(dir / "in" / "a.bin"), ReadFile(out / "mirror" / "1.0" / "a.bin"));
    EXPECT_EQ(ReadFile(dir / "in" / "b.txt"), ReadFile(out / "mirror" / "1.0" / "b.txt"));
}

// After 1.0 and then 1.0.1 are packed into the same out folder, Version.xml must match the merged
// reference, and the earlier version's torrent zip and mirror files must still be there.
TEST_F(PackToolTest, NewVersionKeepsTheOlderOnes) {
    ASSERT_EQ(0, PackVersion("1.0", {"--mirror", "http://m1.example/pkg", "--mirror",
                                     "http://m2.example/pkg/"}))
        << messages;
    ASSERT_EQ(0, PackVersion("1.0.1", {"--mirror", "http://m3.example/pkg"})) << messages;
    Unzip(dir / "out" / "config" / "Config.zip", dir / "server");
    EXPECT_EQ(ReadFile(kReference / "Version-merged.xml"),
              ReadFile(dir / "server" / "Version.xml"));
    EXPECT_TRUE(fs::exists(dir / "out" / "config" / "Torrent-1.0.zip"));
    EXPECT_TRUE(fs::exists(dir / "out" / "mirror" / "1.0" / "a.bin"));
    EXPECT_TRUE(fs::exists(dir / "out" / "mirror" / "1.0.1" / "a.bin"));

    // Packing a listed version again replaces its entry instead of adding a second one.
    ASSERT_EQ(0, PackVersion("1.0", {"--mirror", "http://m1.example/pkg", "--mirror",
                                     "http://m2.example/pkg/"}))
        << messages;
    // Extracting into a fresh folder keeps files from the first extraction from hiding a missing
    // member.
    Unzip(dir / "out" / "config" / "Config.zip", dir / "again");
    EXPECT_EQ(ReadFile(kReference / "Version-merged.xml"), ReadFile(dir / "again" / "Version.xml"));
}

// The help text must name the usage line, several options, ClientConfig.xml and 16777216; the
// pieceTooLarge case below passes one more than that number.
TEST_F(PackToolTest, HelpDescribesTheTool) {
    const testsupport::CommandResult result = testsupport::RunCommand({Tool(), "--help"});
    EXPECT_EQ(0, result.status);
    for (const char* text : {"Usage: quarrow-pack", "--mirror", "--piece-size", "--attribute",
                             "16777216", "ClientConfig.xml", "lower case"}) {
        EXPECT_NE(std::string::npos, result.output.find(text)) << text;
    }
}

// Every case except the mirror cases supplies a valid mirror, so the one bad option decides the
// outcome, and each must exit with 2.
TEST_F(PackToolTest, RefusesWhatTheDownloaderCouldNotUse) {
    const std::vector<std::string> mirror{"--mirror", "http://m1.example/pkg"};
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        int status;
    };
    for (const Case& c : {
             Case{"noMirror", {}, 2},
             Case{"httpsMirror", {"--mirror", "https://m1.example/pkg"}, 2},
             Case{"unknownAttribute", {"--mirror", "http://m", "--attribute", "Bogus=1"}, 2},
             Case{"pieceTooLarge", {"--mirror", "http://m", "--piece-size", "16777217"}, 2},
             Case{"trackerWithoutPort", {"--mirror", "http://m", "--tracker", "10.0.0.1"}, 2},
         }) {
        EXPECT_EQ(c.status, PackVersion("1.0", c.extra)) << c.name << ": " << messages;
    }
    // A version containing ".." is refused with 2, because the version id becomes a folder name
    // under mirror.
    EXPECT_EQ(2, PackVersion("../1.0", mirror)) << "a version id names a folder";

    // A sub-folder in the input fails with status 1 and a message naming sub-folders; it is
    // removed again so it cannot affect the next check.
    fs::create_directories(dir / "in" / "sub");
    EXPECT_EQ(1, PackVersion("1.0", mirror));
    EXPECT_NE(std::string::npos, messages.find("sub-folders"));
    fs::remove(dir / "in" / "sub");

    // Two input files with identical bytes are refused in the same way.
    fs::copy_file(dir / "in" / "a.bin", dir / "in" / "copy.bin");
    EXPECT_EQ(1, PackVersion("1.0", mirror));
    EXPECT_NE(std::string::npos, messages.find("same content"));
    fs::remove(dir / "in" / "copy.bin");

    // None of the refused runs may have left Config.zip behind, including those that got past
    // option checking.
    EXPECT_FALSE(fs::exists(dir / "out" / "config" / "Config.zip")) << "nothing half-written";

    // A zero-byte file is part of a package like any other.
    WriteFile(dir / "in" / "empty.bin", "");
    // With the obstacles removed and an empty file added, the same options must now succeed.
    EXPECT_EQ(0, PackVersion("1.0", mirror)) << messages;
}

} // namespace
