/*
 * Tests the XML config reader and writer on files in a temporary folder. Load gathers name/value
 * pairs from list elements under a Config root, and Set changes them. Save writes them back,
 * keeping the byte order mark, comments and extra attributes. A failed load drops all values, and
 * a save to a missing folder fails.
 */
#include "core/TzkConfig.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using TZK::CORE::TzkConfig;
using namespace testsupport;

namespace {

// UTF-8 byte order mark, which Save must keep at the start of the file.
const std::string kBom = "\xEF\xBB\xBF";

// Covers a comment, an empty value, an element with no value and one with no name (both skipped),
// and a repeated name whose later value wins.
const std::string kShipped = kBom + R"(<?xml version="1.0" ?>
<Config>
    <!-- local settings -->
    <list name="ClientIP" value="0" describe="bind address" />
    <list name="ClientPort" value="0" describe="bind port" />
    <list name="DownloadDir" value="" describe="download folder" />
    <list name="Server" value="http://cfg.example/downloader/ashmoor/Config002001.zip" />
    <list name="NoValue" />
    <list value="no name" />
    <list name="ClientPort" value="7000" />
</Config>
)";

} // namespace

TEST(Config, LoadReadsNamedValuesLaterOnesWin) {
    TempDir dir;
    WriteFile(dir / "ClientConfig.xml", kShipped);
    TzkConfig config;
    ASSERT_TRUE(config.Load((dir / "ClientConfig.xml").string()));
    EXPECT_EQ(config.Get("Server"), "http://cfg.example/downloader/ashmoor/Config002001.zip");
    EXPECT_EQ(config.Get("ClientPort"), "7000");
    EXPECT_TRUE(config.Has("DownloadDir"));
    EXPECT_EQ(config.Get("DownloadDir"), "");
    EXPECT_FALSE(config.Has("NoValue"));
    // Names are case-sensitive, so the lower-case spelling is not found.
    EXPECT_FALSE(config.Has("clientip"));
    // Four keys remain: ClientIP, ClientPort, DownloadDir and Server; the nameless and valueless
    // elements and the repeated ClientPort add none.
    EXPECT_EQ(config.GetValues().size(), 4u);
}

TEST(Config, SaveKeepsTheFileShapeAndAddsNewKeys) {
    TempDir dir;
    const std::string path = (dir / "ClientConfig.xml").string();
    WriteFile(path, kShipped);
    TzkConfig config;
    ASSERT_TRUE(config.Load(path));
    // Characters that need XML escaping must survive a save and reload unchanged.
    config.Set("DownloadDir", "/home/u/Spiele & \"Daten\" <neu>");
    config.Set("Added", "1");
    ASSERT_TRUE(config.Save(path));

    const std::string saved = ReadFile(path);
    EXPECT_EQ(saved.compare(0, 3, kBom), 0);
    EXPECT_NE(saved.find("describe=\"download folder\""), std::string::npos);
    EXPECT_NE(saved.find("local settings"), std::string::npos);
    // Save must not leave a ".tmp" file beside the target.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    TzkConfig again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.GetValues(), config.GetValues());
    // A key not already in the file is appended as a self-closed list element.
    EXPECT_NE(saved.find("<list name=\"Added\" value=\"1\"/>"), std::string::npos) << saved;
}

TEST(Config, FreshConfigSavesAsConfigWithListChildren) {
    TempDir dir;
    const std::string path = (dir / "new.xml").string();
    TzkConfig config;
    config.Set("b", "2");
    config.Set("a", "1");
    ASSERT_TRUE(config.Save(path));
    const std::string saved = ReadFile(path);
    EXPECT_NE(saved.find("<Config>"), std::string::npos);
    // "a" is written before "b" although "b" was set first.
    EXPECT_LT(saved.find("name=\"a\""), saved.find("name=\"b\""));
    TzkConfig again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.Get("b"), "2");
}

TEST(Config, BrokenInputFailsAndLeavesNothing) {
    TempDir dir;
    const std::pair<const char*, std::string> cases[] = {
        {"missing", ""},
        {"malformed", R"(<Config><list name="a" value="1"></Config>)"},
        {"empty", ""},
        {"noroot", R"(<?xml version="1.0" ?><!-- nothing -->)"},
        {"binary", std::string("\0\xFF<\x01", 4)},
    };
    for (const auto& [name, text] : cases) {
        const auto path = dir / name;
        if (std::string(name) != "missing") {
            WriteFile(path, text);
        }
        TzkConfig config;
        // A value set before the failed load must be gone after it.
        config.Set("stale", "x");
        EXPECT_FALSE(config.Load(path.string())) << name;
        EXPECT_TRUE(config.GetValues().empty()) << name;
    }
    TzkConfig config;
    // Saving into a folder that doesn't exist fails.
    EXPECT_FALSE(config.Save((dir / "no-such-folder" / "c.xml").string()));
}
