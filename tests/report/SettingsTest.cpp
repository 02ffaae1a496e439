/*
 * Checks how report settings are read: the INI parser, the webconfig.ini defaults overridden key
 * by key, the all-or-nothing file that InitializeEx reads, and the checks a host record must pass
 * before it is kept.
 */
#include "IniFile.h"
#include "ServerSettings.h"
#include "WebConfig.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>

using namespace pollwick;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(IniFile, SectionsKeysAndValuesAsTheSettingsAreWritten) {
    // The text begins with a UTF-8 byte-order mark, which must be skipped. A key before any
    // section and a ';' line are ignored. Keys and values are trimmed, quotes are removed, and
    // CRLF line endings are accepted.
    const IniFile ini = IniFile::Parse("\xEF\xBB\xBF"
                                       "orphan=1\r\n"
                                       "; a comment=2\r\n"
                                       "[PollwickReq]\r\n"
                                       "  HostName =  stats.local  \r\n"
                                       "Url=\"/quoted.json\"\r\n"
                                       "Method=\r\n"
                                       "hostname=second\r\n"
                                       "[ other ]\n"
                                       "Port=81\n"
                                       "[pollwickreq]\n"
                                       "Port=82\n");
    // Section and key names match ignoring case, and the first "HostName" wins over the later
    // "hostname".
    EXPECT_EQ(ini.GetString("pollwickREQ", "hostname"), "stats.local");
    EXPECT_EQ(ini.GetString("PollwickReq", "Url"), "/quoted.json");
    EXPECT_EQ(ini.GetString("PollwickReq", "Method"), "");
    EXPECT_EQ(ini.GetString("other", "Port"), "81");
    // Only the first section of a name counts.
    EXPECT_FALSE(ini.GetString("PollwickReq", "Port"));
    EXPECT_FALSE(ini.GetString("PollwickReq", "orphan"));
    EXPECT_FALSE(ini.GetString("PollwickReq", "; a comment"));
    EXPECT_FALSE(ini.GetString("missing", "HostName"));
}

TEST(IniFile, IntegersReadTheirLeadingDigits) {
    const IniFile ini = IniFile::Parse("[s]\nthree=001\nmixed=12abc\nword=abc\nempty=\n"
                                       "negative=-5\nhuge=99999999999\n");
    // Leading digits, with their sign, are read: "001" gives 1, "12abc" gives 12 and "abc" gives
    // 0. Only an empty or missing value gives the default, and 99999999999 saturates at INT32_MAX.
    EXPECT_EQ(ini.GetInt("s", "three", 7), 1);
    EXPECT_EQ(ini.GetInt("s", "mixed", 7), 12);
    EXPECT_EQ(ini.GetInt("s", "word", 7), 0);
    EXPECT_EQ(ini.GetInt("s", "empty", 7), 7);
    EXPECT_EQ(ini.GetInt("s", "missing", 7), 7);
    EXPECT_EQ(ini.GetInt("s", "negative", 7), -5);
    EXPECT_EQ(ini.GetInt("s", "huge", 7), std::numeric_limits<int32_t>::max());
}

TEST(WebConfig, MissingFileOrFolderGivesTheBuiltInSettings) {
    TempDir dir;
    // An empty folder name is handled like a folder that lacks the file.
    for (const std::string& folder : {dir.path().string(), std::string()}) {
        const ServerSettings settings = LoadWebConfig(folder);
        EXPECT_EQ(settings.host, POLLWICK_DEFAULT_HOST);
        EXPECT_EQ(settings.ConnectPort(), 80);
        EXPECT_EQ(settings.url, "/actionimp.json");
        EXPECT_EQ(settings.method, "POST");
        EXPECT_EQ(settings.gameID, 999);
        EXPECT_EQ(settings.gameType, 1);
        // fromFile is set even when only built-in values were used.
        EXPECT_TRUE(settings.fromFile);
    }
}

TEST(WebConfig, FileValuesReplaceDefaultsKeyByKey) {
    TempDir dir;
    // The 260-character host name is over the limit, so that key alone keeps its default while the
    // other keys apply.
    WriteFile(dir / "webconfig.ini", "[PollwickReq]\nHostName=" + std::string(260, 'h') +
                                         "\nPort=40000\nMethod=GET\ngameID=42\n");
    const ServerSettings settings = LoadWebConfig(dir.path().string());
    EXPECT_EQ(settings.host, POLLWICK_DEFAULT_HOST); // too long to keep
    EXPECT_EQ(settings.ConnectPort(), 40000);
    EXPECT_EQ(settings.url, "/actionimp.json");
    EXPECT_TRUE(settings.UsesGet());
    EXPECT_EQ(settings.gameID, 42);
    // gameType keeps its default of 1 because the file does not set it.
    EXPECT_EQ(settings.gameType, 1);
}

// ReadInitializeFile needs all six keys to be present and set.
TEST(InitializeFile, AllSixValuesOrNothing) {
    TempDir dir;
    const std::string lines[] = {"HostName=127.0.0.1", "Port=8080", "Url=/a.json",
                                 "Method=GET",         "gameID=17", "gameType=001"};
    // The value that marks each key as unset.
    const std::string unset[] = {
        "HostName=", "Port=0", "Url=", "Method=", "gameID=999", "gameType=-1"};
    // write rebuilds the file with the line at index replaced swapped for replacement; passing
    // std::size(lines) replaces no line.
    auto write = [&](size_t replaced, const std::string& replacement) {
        std::string text = "[PollwickReq]\n";
        for (size_t i = 0; i < std::size(lines); ++i) {
            text += (i == replaced ? replacement : lines[i]) + "\n";
        }
        WriteFile(dir / "report.ini", text);
        return (dir / "report.ini").string();
    };

    const auto values = ReadInitializeFile(write(std::size(lines), ""));
    ASSERT_TRUE(values);
    EXPECT_EQ(values->hostName, "127.0.0.1");
    EXPECT_EQ(values->port, 8080);
    EXPECT_EQ(values->url, "/a.json");
    EXPECT_EQ(values->method, "GET");
    EXPECT_EQ(values->gameID, 17);
    // gameType is written as "001" and read as 1.
    EXPECT_EQ(values->gameType, 1);

    EXPECT_FALSE(ReadInitializeFile((dir / "absent.ini").string()));
    for (size_t i = 0; i < std::size(lines); ++i) {
        EXPECT_FALSE(ReadInitializeFile(write(i, ""))) << "without " << lines[i];
        // Port 0, gameID 999 and gameType -1 count as unset, just like an empty value.
        EXPECT_FALSE(ReadInitializeFile(write(i, unset[i]))) << unset[i];
    }
}

// SettingsFromInfo refuses null texts, over-long texts, and any text containing CR or LF.
TEST(ServerSettings, HostRecordsAreCheckedBeforeTheyAreKept) {
    const std::string oversize(POLLWICK_MAX_SETTING_TEXT + 1, 'h');
    const std::string largest(POLLWICK_MAX_SETTING_TEXT, 'h');
    const ReportServerInfo refused[] = {
        {nullptr, 80, "/a", "GET", 1, 1},
        {"h", 80, nullptr, "GET", 1, 1},
        {"h", 80, "/a", nullptr, 1, 1},
        {oversize.c_str(), 80, "/a", "GET", 1, 1},
        {"h\r\nX-Injected: 1", 80, "/a", "GET", 1, 1},
        {"h", 80, "/a\n", "GET", 1, 1},
    };
    for (const auto& info : refused) {
        EXPECT_FALSE(SettingsFromInfo(info));
    }
    // A host of exactly POLLWICK_MAX_SETTING_TEXT characters is kept. Only the port's low 16 bits
    // are kept, so 0x12345 gives 0x2345. "Get" does not select GET.
    const auto kept = SettingsFromInfo({largest.c_str(), 0x12345, "/a", "Get", 17, 1});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->ConnectPort(), 0x2345);
    EXPECT_FALSE(kept->UsesGet());
    // fromFile is false for settings taken from a host record.
    EXPECT_FALSE(kept->fromFile);
    EXPECT_EQ(SettingsFromInfo({"h", 40000, "/a", "get", 1, 1})->ConnectPort(), 40000);
    EXPECT_TRUE(SettingsFromInfo({"h", 40000, "/a", "get", 1, 1})->UsesGet());
}
