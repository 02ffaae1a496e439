// The skin packer, run as the build runs it, and read back with the UI library's reader.

#include "SkinTestSupport.h"

#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Little-endian 32-bit encoding, as the plain package stores its numbers: 3 becomes the bytes 03
// 00 00 00.
std::string Le32(std::uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    return bytes;
}

// Each test gets its own temporary folder. Pack runs the built packer with the given arguments and
// returns its exit status, its output, and the standard error captured in that folder.
class SkinPack : public ::testing::Test {
protected:
    struct Run {
        int status;
        std::string out;
        std::string err;
    };

    Run Pack(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{(skintest::BinDir() / "quarrow-skin-pack").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        testsupport::ChildProcess::Options options;
        // Standard error goes to a file so its message can be matched even when the run fails.
        options.stderrPath = (dir / "stderr.txt").string();
        const testsupport::CommandResult result =
            testsupport::RunCommand(argv, std::chrono::seconds(30), options);
        return Run{result.status, result.output, ReadFile(dir / "stderr.txt")};
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    TempDir dir{"skin-pack-test"};
};

TEST_F(SkinPack, ReaderFindsEveryEntryInCompressedAndPlainPackages) {
    std::filesystem::create_directory(dir / "skin");
    // The non-ASCII text checks that XML bytes come back unchanged. The 300000 random bytes from
    // seed 7 give the compressed form data that does not shrink. empty.txt checks a zero-length
    // entry.
    const std::string xml = "<BrimbleUI><Resource/></BrimbleUI>\n<!-- 当前版本 -->";
    const std::string image = testsupport::RandomBytes(300000, 7);
    WriteFile(dir / "skin" / "MainDialog.xml", xml);
    WriteFile(dir / "skin" / "Btn_Start_Normal.png", image);
    WriteFile(dir / "skin" / "empty.txt", "");

    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "gzip");
        std::vector<std::string> arguments{"--output", Path("skin.dat"), Path("skin")};
        if (plain) {
            arguments.push_back("--plain");
        }
        const Run run = Pack(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        // The folder holds three entries, so the plain form must begin with Le32(3); the gzip form
        // begins with 1f 8b.
        const std::string stored = ReadFile(dir / "skin.dat");
        // A plain package starts with its entry count, a compressed one with the gzip magic.
        EXPECT_EQ(stored.substr(0, plain ? 4 : 2), plain ? Le32(3) : std::string("\x1f\x8b"));

        EXPECT_EQ(skintest::ReadEntry(dir / "skin.dat", "MainDialog.xml"), xml);
        // The reader matches names ignoring case, as the skin XML refers to them.
        EXPECT_EQ(skintest::ReadEntry(dir / "skin.dat", "btn_start_normal.png"), image);
        // An empty entry comes back as an empty string rather than as nothing, unlike a missing
        // one.
        EXPECT_EQ(skintest::ReadEntry(dir / "skin.dat", "empty.txt"), "");
        EXPECT_EQ(skintest::ReadEntry(dir / "skin.dat", "missing.png"), std::nullopt);
    }
}

TEST_F(SkinPack, WritesTheByteLayoutInArgumentOrderWithFoldersSorted) {
    std::filesystem::create_directory(dir / "art");
    WriteFile(dir / "art" / "b.png", "BB");
    WriteFile(dir / "art" / "a.png", "A");
    WriteFile(dir / "main.xml", "<x/>");

    // Arguments in order: an explicit entry named Dialog.xml, then the art folder, whose files are
    // taken in name order even though b.png was written first.
    const Run run = Pack({"--plain", "-o", Path("out.dat"), "--entry",
                          "Dialog.xml=" + Path("main.xml"), Path("art")});
    ASSERT_EQ(run.status, 0) << run.err;

    // Layout: the entry count, then for each entry a zero byte, the name length, the name, the
    // data length and the data. Dialog.xml has 10 bytes of name and 4 of data.
    const std::string expected = Le32(3) + //
                                 std::string(1, '\0') + Le32(10) + "Dialog.xml" + Le32(4) + "<x/>" +
                                 std::string(1, '\0') + Le32(5) + "a.png" + Le32(1) + "A" +
                                 std::string(1, '\0') + Le32(5) + "b.png" + Le32(2) + "BB";
    EXPECT_EQ(ReadFile(dir / "out.dat"), expected);
}

TEST_F(SkinPack, SameInputsGiveSameBytes) {
    std::filesystem::create_directory(dir / "art");
    // Twenty files of 1000 to 1019 random bytes, each with its own seed, are packed twice in the
    // default compressed form.
    for (int i = 0; i < 20; ++i) {
        WriteFile(dir / "art" / ("image" + std::to_string(i) + ".png"),
                  testsupport::RandomBytes(1000 + i, static_cast<unsigned>(i)));
    }
    ASSERT_EQ(Pack({"-o", Path("one.dat"), Path("art")}).status, 0);
    ASSERT_EQ(Pack({"-o", Path("two.dat"), Path("art")}).status, 0);
    EXPECT_EQ(ReadFile(dir / "one.dat"), ReadFile(dir / "two.dat"));
}

TEST_F(SkinPack, RefusesBadInputsAndKeepsTheOldPackage) {
    WriteFile(dir / "good.png", "png");
    std::filesystem::create_directories(dir / "nested" / "inner");
    WriteFile(dir / "nested" / "top.png", "png");

    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        // Exit status 0 for success, 1 for a bad input, and 2 for a command line that does not
        // take the expected shape.
        int status;
        const char* message;
    };
    const std::vector<Case> cases{
        {"missing file", {Path("good.png"), Path("missing.png")}, 1, "no such file"},
        {"oversize name",
         {"--entry", std::string(256, 'n') + "=" + Path("good.png")},
         1,
         "more than 255"},
        {"longest name", {"--entry", std::string(255, 'n') + "=" + Path("good.png")}, 0, ""},
        {"names equal ignoring case",
         {"--entry", "Logo.PNG=" + Path("good.png"), "--entry", "logo.png=" + Path("good.png")},
         1,
         "repeats"},
        {"control character in name",
         {"--entry", "bad\tname=" + Path("good.png")},
         1,
         "control character"},
        {"folder with a subfolder", {Path("nested")}, 1, "subfolder"},
        {"the output as an input", {Path("good.png"), Path("skin.dat")}, 1, "output package"},
        {"entry naming a folder", {"--entry", "x=" + Path("nested")}, 1, "not a regular file"},
        {"entry without a file", {"--entry", "x="}, 2, "NAME=FILE"},
        {"no inputs", {}, 2, "no inputs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rewritten before each case, because the one successful case replaces the package.
        WriteFile(dir / "skin.dat", "old package");
        std::vector<std::string> arguments{"--output", Path("skin.dat")};
        arguments.insert(arguments.end(), c.inputs.begin(), c.inputs.end());
        const Run run = Pack(arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Finding an empty message returns 0, so the successful case passes this check on its
        // status alone.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        if (c.status != 0) {
            EXPECT_EQ(ReadFile(dir / "skin.dat"), "old package");
        }
        // No temporary file is left beside the package.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            // rfind at position 0 tests for the prefix "skin.dat.", which catches a leftover such
            // as skin.dat.tmp but not skin.dat itself.
            EXPECT_EQ(entry.path().filename().string().rfind("skin.dat.", 0), std::string::npos)
                << entry.path();
        }
    }
}

TEST_F(SkinPack, RefusesAnOutputItCannotWrite) {
    WriteFile(dir / "good.png", "png");
    // The output's folder does not exist, so the package cannot be created there.
    const Run run = Pack({"--output", Path("no/such/folder/skin.dat"), Path("good.png")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot create"), std::string::npos) << run.err;
}

TEST_F(SkinPack, HelpDescribesTheUse) {
    const Run run = Pack({"--help"});
    EXPECT_EQ(run.status, 0);
    // Usage goes to standard output, captured in out, not to the stderr file.
    EXPECT_NE(run.out.find("Usage: quarrow-skin-pack --output FILE"), std::string::npos);
}

} // namespace
