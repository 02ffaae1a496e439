/*
 * Tests the XML readers of the configuration: the server, attribute, version and torrent-list
 * readers of TzkLoadConfig, the single-file description reader TzkLoadTorrent, the file loader,
 * and the version-comparison and block-size helpers. Most reader tests are table-driven. Each
 * ReaderCase carries XML text, the expected result and an optional check, and RunReader parses the
 * text and calls one reader through a member-function pointer. Host names in the server tests go
 * through an injected resolver, so two fixed names give fixed results. The torrent-list tests
 * share a fixture preloaded with mirrors, file paths and a parallel name list.
 */
#include "config/TzkBase64.h"
#include "config/TzkLoadConfig.h"
#include "config/TzkLoadTorrent.h"
#include "config/TzkLoadXmlFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <arpa/inet.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using TZK::CPEER::TzkLoadConfig;
using TZK::CPEER::TzkLoadTorrent;

// Builds long values for the length-limit cases.
std::string Repeat(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

std::string Addr(const TZK::CPEER::TzkServerAddress& address) {
    return address.ToString();
}

// One table row: name labels the parameterised test, ok is the reader's expected result, and check
// runs on the filled record only when ok is true.
struct ReaderCase {
    const char* name;
    std::string xml;
    bool ok;
    std::function<void(const TzkLoadConfig&)> check;
};

// Found by argument-dependent lookup, so gtest prints a failing case by its name instead of
// dumping the struct's bytes.
void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

// Turns each case's name into the test's suffix, so names must stay unique and use only letters,
// digits and underscores.
std::string CaseName(const testing::TestParamInfo<ReaderCase>& param) {
    return param.param.name;
}

// Parses the text and runs one reader on a fresh configuration record.
template <typename Reader>
void RunReader(const ReaderCase& c, Reader reader, TzkLoadConfig& config) {
    // On a parse failure ASSERT returns from this helper, so neither the reader nor the check runs
    // on malformed text.
    tinyxml2::XMLDocument document;
    ASSERT_EQ(tinyxml2::XML_SUCCESS, document.Parse(c.xml.data(), c.xml.size())) << c.xml;
    // reader is a pointer to a member function, so (config.*reader) calls it on the record passed
    // in.
    EXPECT_EQ(c.ok, (config.*reader)(document));
    if (c.ok && c.check) {
        c.check(config);
    }
}

class ServerXmlTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(ServerXmlTest, Reads) {
    TzkLoadConfig config;
    config.SetHostResolver([](const std::string& host, uint32_t& ip) {
        if (host == "tracker.example") {
            ip = htonl(0x0A090807);
            return true;
        }
        return host != "nowhere.example" && TZK::CPEER::ResolveServerIP(host, ip);
    });
    RunReader(GetParam(), &TzkLoadConfig::ReadServerConfig, config);
}

// Several cases hold no check. Upload texts are bounded in UTF-16 units, not bytes: 23 three-byte
// UTF-8 characters (69 bytes) fit, while 24 ASCII characters fail the whole read. A byte-order
// mark and an XML declaration are accepted, and the root must be exactly Config.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerXmlTest,
    testing::Values(
        ReaderCase{"letterCaseOfElementNames",
                   "<Config><TRACKER><a ip='1.2.3.4' port='80'/></TRACKER>"
                   "<nat><b ip='localhost' port='81'/></nat>"
                   "<supernode><n ip='9.9.9.9'/></supernode>"
                   "<PINGURL><u>h1</u><u>h2</u></PINGURL></Config>",
                   true,
                   [](const TzkLoadConfig& c) {
                       // Element names match without regard to case: TRACKER, nat, supernode and
                       // PINGURL all feed their lists, whatever their children are called.
                       ASSERT_EQ(1u, c.m_vecTracker.size());
                       EXPECT_EQ("1.2.3.4:80", Addr(c.m_vecTracker[0]));
                       ASSERT_EQ(1u, c.m_vecNatServer.size());
                       EXPECT_EQ("127.0.0.1:81", Addr(c.m_vecNatServer[0]));
                       EXPECT_TRUE(c.IsSuperNode("9.9.9.9"));
                       EXPECT_EQ((std::vector<std::string>{"h1", "h2"}), c.m_vecPingUrl);
                   }},
        ReaderCase{"entriesWithoutIpOrPortAreSkipped",
                   "<Config><tracker><a ip='1.1.1.1'/><b port='5'/><c ip='2.2.2.2' port='7'/>"
                   "<d ip='3.3.3.3' port='70000'/><e ip='4.4.4.4' port='x'/></tracker></Config>",
                   true,
                   [](const TzkLoadConfig& c) {
                       // Only c survives. a lacks a port, b lacks an ip, d's port 70000 exceeds
                       // 65535, and e's port is not a number.
                       ASSERT_EQ(1u, c.m_vecTracker.size());
                       EXPECT_EQ("2.2.2.2:7", Addr(c.m_vecTracker[0]));
                   }},
        ReaderCase{"hostNamesAreResolvedWhenRead",
                   "<Config><tracker><a ip='tracker.example' port='80'/>"
                   "<b ip='nowhere.example' port='81'/></tracker></Config>",
                   true,
                   [](const TzkLoadConfig& c) {
                       // Resolution happens while reading, so the stored address is already
                       // numeric and the unresolvable entry is dropped rather than kept as a name.
                       ASSERT_EQ(1u, c.m_vecTracker.size());
                       EXPECT_EQ("10.9.8.7:80", Addr(c.m_vecTracker[0]));
                   }},
        ReaderCase{"uploadLogOnlyLowerFalseIsFalse",
                   "<Config><UploadLog bUpload='False' ip='5.6.7.8' port='21' user='u' "
                   "pwd='p'/></Config>",
                   true,
                   [](const TzkLoadConfig& c) {
                       // Only the exact lower-case 'false' turns upload off. 'False' leaves it on,
                       // while the other attributes are still read.
                       EXPECT_TRUE(c.m_bUpload);
                       EXPECT_EQ("5.6.7.8", c.m_strUploadIP);
                       EXPECT_EQ(21, c.m_nUploadPort);
                       EXPECT_EQ("u", c.m_strUploadUser);
                   }},
        ReaderCase{"uploadLogFalse", "<Config><UploadLog bUpload='false'/></Config>", true,
                   [](const TzkLoadConfig& c) {
                       // With no ip attribute the address keeps its text default.
                       EXPECT_FALSE(c.m_bUpload);
                       EXPECT_EQ("0.0.0.0", c.m_strUploadIP);
                   }},
        ReaderCase{"uploadTextOf23Utf16UnitsFits",
                   "<Config><UploadLog user='" + Repeat("\xE4\xB8\xAD", 23) + "'/></Config>", true,
                   [](const TzkLoadConfig& c) { EXPECT_EQ(69u, c.m_strUploadUser.size()); }},
        ReaderCase{"oversizeUploadTextFails",
                   "<Config><UploadLog pwd='" + std::string(24, 'p') + "'/></Config>", false,
                   nullptr},
        ReaderCase{"byteOrderMark",
                   "\xEF\xBB\xBF<?xml version=\"1.0\" ?><Config><tracker><a ip='1.2.3.4' "
                   "port='80'/></tracker></Config>",
                   true, [](const TzkLoadConfig& c) { EXPECT_EQ(1u, c.m_vecTracker.size()); }},
        ReaderCase{"rootNameIsExact", "<config><tracker/></config>", false, nullptr},
        ReaderCase{"emptyTextsAreAbsent",
                   "<Config><PingUrl><u></u><u>   </u><u><!-- c --></u><u> h </u></PingUrl>"
                   "</Config>",
                   true,
                   [](const TzkLoadConfig& c) {
                       // Empty, whitespace-only and comment-only texts count as absent, and ' h '
                       // is trimmed to 'h'.
                       EXPECT_EQ((std::vector<std::string>{"h"}), c.m_vecPingUrl);
                   }}),
    CaseName);

class AttributeXmlTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(AttributeXmlTest, Reads) {
    TzkLoadConfig config;
    RunReader(GetParam(), &TzkLoadConfig::ReadAttributeConfig, config);
}

// Values under the attribute element are read the way atoi reads them: a numeric prefix counts,
// text without digits gives 0, and unknown elements are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeXmlTest,
    testing::Values(
        ReaderCase{"defaultsWhenAbsent", "<Config/>", true,
                   [](const TzkLoadConfig& c) {
                       // Each entry of the attribute table points at either an int or a bool
                       // member of the record; a bool default is true only when nDefault is 1.
                       for (const auto& attribute : TzkLoadConfig::GetAttributes()) {
                           if (attribute.pnValue != nullptr) {
                               EXPECT_EQ(attribute.nDefault, c.*attribute.pnValue)
                                   << attribute.szName;
                           } else {
                               EXPECT_EQ(attribute.nDefault == 1, c.*attribute.pbValue)
                                   << attribute.szName;
                           }
                       }
                       // These two defaults are pinned directly, apart from the table.
                       EXPECT_EQ(120000, c.m_nReqPieceTimeout);
                       EXPECT_FALSE(c.m_bHttpIsStartBlockDown);
                   }},
        ReaderCase{"valuesAsAtoiReadsThem",
                   "<Config><attribute><HttpDownThreadNum>8</HttpDownThreadNum>"
                   "<reqpeercount>7x</reqpeercount><MsgResTimeout>abc</MsgResTimeout>"
                   "<DownMd5Check>2</DownMd5Check><HttpIsStartBlockDown>1</HttpIsStartBlockDown>"
                   "<InitTorrent>0</InitTorrent><PieceBlockSize></PieceBlockSize>"
                   "<Unknown>5</Unknown><MaxReqPieceNumForAlLPeers> 9 </MaxReqPieceNumForAlLPeers>"
                   "</attribute></Config>",
                   true,
                   [](const TzkLoadConfig& c) {
                       EXPECT_EQ(8, c.m_nHttpDownThreadNum);
                       // '7x' gives 7 and 'abc' gives 0, as atoi would.
                       EXPECT_EQ(7, c.m_nReqPeerCount);
                       EXPECT_EQ(0, c.m_nMsgResTimeout);
                       // Booleans are true only for the value 1.
                       EXPECT_FALSE(c.m_bDownMd5Check) << "2 is not 1";
                       EXPECT_TRUE(c.m_bHttpIsStartBlockDown);
                       EXPECT_FALSE(c.m_bInitTorrent);
                       EXPECT_EQ(8, c.m_nPieceBlockSize) << "empty text keeps the default";
                       // Surrounding spaces do not stop the number from being read.
                       EXPECT_EQ(9, c.m_nMaxReqPieceNumForAlLPeers);
                   }},
        ReaderCase{"noConfigRoot", "<Attribute/>", false, nullptr}),
    CaseName);

class VersionXmlTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(VersionXmlTest, Reads) {
    TzkLoadConfig config;
    RunReader(GetParam(), &TzkLoadConfig::ReadVersionConfig, config);
}

// fileSize 9223372036854775808 is one past the largest signed 64-bit value. A negative size or a
// URL of 607 characters also fails the whole read.
INSTANTIATE_TEST_SUITE_P(
    Cases, VersionXmlTest,
    testing::Values(
        ReaderCase{
            "newestByComponentNumber",
            "<Config><Version id='1.0.9' fileSize='10'><TorrentListUrl>http://c/9.zip"
            "</TorrentListUrl></Version><version id='1.0.10' fileSize='20'>"
            "<DownFileAdrUrl>http://m1</DownFileAdrUrl><downfileadrurl>http://m2"
            "</downfileadrurl><TorrentFileUrl>http://c/f</TorrentFileUrl>"
            "<TorrentListUrl>http://c/10.zip</TorrentListUrl></version></Config>",
            true,
            [](const TzkLoadConfig& c) {
                // 1.0.10 beats 1.0.9 because components compare as numbers; the two elements
                // differ only in the case of Version.
                EXPECT_EQ("1.0.10", c.GetLatestVersion());
                TZK::CPEER::TzkVersionInfo v;
                ASSERT_TRUE(c.FindVersion("1.0.10", v));
                EXPECT_EQ(20, v.m_nFileSize);
                // Repeated DownFileAdrUrl elements, in either case, collect in document order.
                EXPECT_EQ((std::vector<std::string>{"http://m1", "http://m2"}), v.m_vecDownFileUrl);
                EXPECT_EQ("http://c/f", v.m_strTorrentFileUrl);
                EXPECT_EQ("http://c/10.zip", v.m_strTorrentListUrl);
            }},
        ReaderCase{"duplicateIdKeepsTheFirst",
                   "<Config><Version id='2.0'><TorrentListUrl>http://first</TorrentListUrl>"
                   "</Version><Version id='2.0'><TorrentListUrl>http://second</TorrentListUrl>"
                   "</Version><Version><TorrentListUrl>http://noid</TorrentListUrl></Version>"
                   "</Config>",
                   true,
                   [](const TzkLoadConfig& c) {
                       // The second 2.0 is ignored and the element without an id is skipped,
                       // leaving one entry whose missing fileSize reads as 0.
                       EXPECT_EQ(1u, c.m_mapVersion.size());
                       EXPECT_EQ("http://first", c.m_mapVersion.at("2.0").m_strTorrentListUrl);
                       EXPECT_EQ(0, c.m_mapVersion.at("2.0").m_nFileSize);
                   }},
        ReaderCase{"longerIdIsNewer",
                   "<Config><Version id='1.0.1'/><Version id='1.0'/><Version id='1.0.0'/>"
                   "</Config>",
                   true, [](const TzkLoadConfig& c) { EXPECT_EQ("1.0.1", c.GetLatestVersion()); }},
        ReaderCase{"fileSizeOverflowFails",
                   "<Config><Version id='1' fileSize='9223372036854775808'/></Config>", false,
                   nullptr},
        ReaderCase{"negativeFileSizeFails", "<Config><Version id='1' fileSize='-5'/></Config>",
                   false, nullptr},
        ReaderCase{"oversizeUrlFails",
                   "<Config><Version id='1'><DownFileAdrUrl>http://" + std::string(600, 'm') +
                       "</DownFileAdrUrl></Version></Config>",
                   false, nullptr}),
    CaseName);

TEST(CompareVersion, ComponentsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Only the sign of the result is checked. Trailing zero components make 1.0.0 equal to 1.0,
    // 1.9 is below 1.10, and an empty string is below 1.
    for (const Case& c :
         {Case{"1.0.10", "1.0.9", 1}, Case{"2.0", "1.9", 1}, Case{"1.0.1", "1.0", 1},
          Case{"1.0", "1.0.1", -1}, Case{"1.0.0", "1.0", 0}, Case{"1.2", "1.2", 0},
          Case{"1.9", "1.10", -1}, Case{"10", "9", 1}, Case{"", "1", -1}}) {
        const int result = TzkLoadConfig::CompareVersion(c.a, c.b);
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << c.a << " vs " << c.b;
    }
    // The one case where the exact value 1 is expected, not just a positive sign.
    EXPECT_EQ(1, TzkLoadConfig::CompareVersion("1.0.10", "1.0.9"));
}

// Well-formed 32-character MD5 texts in hex.
const std::string kMd5A(32, 'a');
const std::string kMd5B(32, 'b');

class TorrentXmlTest : public testing::Test {
protected:
    // Sets up two mirrors, the first with a doubled trailing slash, and two torrent files whose
    // member names sit in the parallel names list. The total size of 5 shows whether the reader
    // overwrote it.
    TorrentXmlTest() {
        config.m_vecDownFileUrl = {"http://m1//", "http://m2"};
        config.m_vecTorrentFile = {{"/tmp/x/FILE_A.xml", "", 0}, {"/tmp/x/File_B.xml", "", 0}};
        names = {"FILE_A.xml", "File_B.xml"};
        config.m_nTotalSize = 5;
    }

    // The parse uses EXPECT because the helper returns a value. After a read, the fuzzer requires
    // names to be as long as m_vecTorrentFile.
    bool Read(const std::string& xml) {
        tinyxml2::XMLDocument document;
        EXPECT_EQ(tinyxml2::XML_SUCCESS, document.Parse(xml.data(), xml.size()));
        return config.ReadTorrentConfig(document, names);
    }

    TzkLoadConfig config;
    std::vector<std::string> names;
};

TEST_F(TorrentXmlTest, NameFragmentsSelectDescriptionsWithoutRegardToCase) {
    // The fragment file_a selects FILE_A.xml regardless of case. File_B.xml matches no fragment
    // and is removed, and fileSize replaces the total.
    ASSERT_TRUE(Read("<Config><TORRENT fileSize='123'><f>file_a</f></TORRENT></Config>"));
    ASSERT_EQ(1u, config.m_vecTorrentFile.size());
    EXPECT_EQ("/tmp/x/FILE_A.xml", config.m_vecTorrentFile[0].m_strPath);
    EXPECT_EQ(123, config.m_nTotalSize);
}

TEST_F(TorrentXmlTest, FragmentsMatchTheMemberNameNotTheFolder) {
    // tmp occurs in every path's folder but in neither member name, so no entry is kept.
    ASSERT_TRUE(Read("<Config><Torrent><f>tmp</f></Torrent></Config>"));
    EXPECT_TRUE(config.m_vecTorrentFile.empty());
}

TEST_F(TorrentXmlTest, TorrentWithoutTextsRemovesEveryEntry) {
    // With no fragments nothing is selected, and without fileSize the total stays at 5.
    ASSERT_TRUE(Read("<Config><Torrent/></Config>"));
    EXPECT_TRUE(config.m_vecTorrentFile.empty());
    EXPECT_EQ(5, config.m_nTotalSize);
}

TEST_F(TorrentXmlTest, SeedsJoinMirrorsWithOneSlashAndSkipDuplicates) {
    // The first http path for md5A is joined to each mirror and its upper-case duplicate is
    // skipped. The ftp entry is kept whole. An http entry without an md5 or without text adds
    // nothing.
    ASSERT_TRUE(Read("<Config><seed>"
                     "<http md5='" +
                     kMd5A +
                     "'>//p/a.bin</http>"
                     "<HTTP md5='" +
                     kMd5A +
                     "'>//P/A.BIN</HTTP>"
                     "<ftp md5='" +
                     kMd5B +
                     "'>ftp://x/b</ftp>"
                     "<http>nomd5</http><http md5='" +
                     kMd5B +
                     "'/><http/>"
                     "</seed></Config>"));
    EXPECT_EQ((std::vector<std::string>{"http://m1/p/a.bin", "http://m2/p/a.bin"}),
              config.GetSeedUrls(kMd5A));
    // md5B had only the ftp seed and an http element with no text, so it has no http seed URLs.
    EXPECT_TRUE(config.GetSeedUrls(kMd5B).empty());
    // Trailing slashes are also stripped from the mirror list itself.
    EXPECT_EQ((std::vector<std::string>{"http://m1", "http://m2"}), config.m_vecDownFileUrl);
    EXPECT_EQ((std::vector<std::string>{"ftp://x/b"}), config.m_vecFtpSeedUrl);
}

TEST_F(TorrentXmlTest, SeedWithMalformedMd5FailsTheList) {
    // One malformed md5 fails the whole list rather than skipping the entry.
    EXPECT_FALSE(Read("<Config><seed><http md5='abc'>p</http></seed></Config>"));
}

// A description of a 40000-byte file in pieces of 16384 bytes.
std::string Digest(int piece) {
    // Byte i of piece p is p*31+i, so piece 1 holds 31 to 50. Its 20 bytes encode to 28 Base64
    // characters.
    uint8_t bytes[20];
    for (int i = 0; i < 20; ++i) {
        bytes[i] = static_cast<uint8_t>(piece * 31 + i);
    }
    return TZK::CPEER::Base64Encode(bytes, 20);
}

// Wraps file attributes and piece elements in the Torrent root the reader expects.
std::string Description(const std::string& fileAttributes, const std::string& pieces) {
    return "<Torrent><file " + fileAttributes + ">" + pieces + "</file></Torrent>";
}

// 40000 bytes in pieces of 16384 need three pieces: two full ones of 32768 bytes together, and
// 7232 bytes in the last.
const std::string kGoodFile = "filename='game.pak' filesize='40000' md5='" + kMd5A +
                              "' piecenum='3' piecesize='16384' check='1'";
// The third element is named p, so piece elements count whatever their name.
const std::string kGoodPieces = "<piece NO='0' sha1='" + Digest(0) + "' check='0'/>" +
                                "<piece NO='1' sha1='" + Digest(1) + "' check='0'/>" +
                                "<p NO='2' sha1='" + Digest(2) + "' check='0'/>";

struct DescriptionCase {
    const char* name;
    std::string xml;
    bool ok;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) {
    *os << c.name;
}

class DescriptionTest : public testing::TestWithParam<DescriptionCase> {};

TEST_P(DescriptionTest, ReadsOnlyWholeConsistentDescriptions) {
    const DescriptionCase& c = GetParam();
    tinyxml2::XMLDocument document;
    ASSERT_EQ(tinyxml2::XML_SUCCESS, document.Parse(c.xml.data(), c.xml.size()));
    TzkLoadTorrent reader;
    EXPECT_EQ(c.ok, reader.ReadTorrent(document));
    const TZK::CPEER::TzkFileDescription& description = reader.GetFileDescription();
    // The record is read through GetFileDescription even after a failed read.
    if (!c.ok) {
        EXPECT_EQ(0u, description.m_nPieceCount) << "nothing of a refused description stays";
        EXPECT_TRUE(description.m_pieceDigests.empty());
        return;
    }
    EXPECT_EQ("game.pak", description.m_strFileName);
    EXPECT_EQ(40000, description.m_nFileSize);
    EXPECT_EQ(kMd5A, description.m_fileKey.GetText());
    EXPECT_EQ(3u, description.m_nPieceCount);
    EXPECT_EQ(16384u, description.m_nPieceSize);
    EXPECT_TRUE(description.m_bCheck);
    ASSERT_EQ(3u, description.m_pieceDigests.size());
    // Piece 1's bytes 31 to 50 print as upper-case hex 1F to 32.
    EXPECT_EQ(std::string("1F202122232425262728292A2B2C2D2E2F303132"),
              description.m_pieceDigests[1].GetText());
    // Byte 12 of piece 1 is 31 + 12 = 43.
    EXPECT_EQ(43, description.m_pieceDigests[1].m_digest[12]);
}

// Cuts the 28-character Base64 text after 14 characters and inserts a separator, so the reader
// must drop line breaks inside a digest.
std::string SplitDigest(int piece, const char* separator) {
    const std::string text = Digest(piece);
    return text.substr(0, 14) + separator + text.substr(14);
}

// Among the refused cases: piecenum 4 disagrees with the three pieces 40000 bytes need,
// 'AAAAAAAAAAAAAAAAAAAAAA==' decodes to 16 bytes instead of 20, 16777217 is one above 16 MiB, a
// zero-size file may not have a piece, and the root must be exactly Torrent.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionTest,
    testing::Values(
        DescriptionCase{"valid", Description(kGoodFile, kGoodPieces), true},
        DescriptionCase{"fileElementInCapitals",
                        "<Torrent><FILE " + kGoodFile + ">" + kGoodPieces + "</FILE></Torrent>",
                        true},
        DescriptionCase{"sha1SplitOverLines",
                        Description(kGoodFile, "<piece sha1='" + Digest(0) + "'/><piece sha1='" +
                                                   SplitDigest(1, "&#13;&#10;") +
                                                   "'/><piece sha1='" + SplitDigest(2, "\n") +
                                                   "'/>"),
                        true},
        DescriptionCase{
            "missingFilename",
            Description("filesize='40000' md5='" + kMd5A + "' piecenum='3' piecesize='16384'",
                        kGoodPieces),
            false},
        DescriptionCase{"pieceCountDisagreesWithSize",
                        Description("filename='game.pak' filesize='40000' md5='" + kMd5A +
                                        "' piecenum='4' piecesize='16384'",
                                    kGoodPieces),
                        false},
        DescriptionCase{"fewerDigestsThanPieces",
                        Description(kGoodFile, "<piece sha1='" + Digest(0) + "'/>"), false},
        DescriptionCase{"moreDigestsThanPieces",
                        Description(kGoodFile, kGoodPieces + "<piece sha1='" + Digest(3) + "'/>"),
                        false},
        DescriptionCase{"digestNotBase64",
                        Description(kGoodFile, "<piece sha1='!!!!'/><piece sha1='" + Digest(1) +
                                                   "'/><piece sha1='" + Digest(2) + "'/>"),
                        false},
        DescriptionCase{"digestTooShort",
                        Description(kGoodFile, "<piece sha1='AAAAAAAAAAAAAAAAAAAAAA=='/>"
                                               "<piece sha1='" +
                                                   Digest(1) + "'/><piece sha1='" + Digest(2) +
                                                   "'/>"),
                        false},
        DescriptionCase{"fileNameWithFolder",
                        Description("filename='../game.pak' filesize='40000' md5='" + kMd5A +
                                        "' piecenum='3' piecesize='16384'",
                                    kGoodPieces),
                        false},
        DescriptionCase{"md5Of31Characters",
                        Description("filename='game.pak' filesize='40000' md5='" +
                                        std::string(31, 'a') + "' piecenum='3' piecesize='16384'",
                                    kGoodPieces),
                        false},
        DescriptionCase{"pieceSizeZero",
                        Description("filename='game.pak' filesize='40000' md5='" + kMd5A +
                                        "' piecenum='3' piecesize='0'",
                                    kGoodPieces),
                        false},
        DescriptionCase{"pieceSizeAboveTheLargest",
                        Description("filename='game.pak' filesize='40000' md5='" + kMd5A +
                                        "' piecenum='1' piecesize='16777217'",
                                    "<piece sha1='" + Digest(0) + "'/>"),
                        false},
        DescriptionCase{"emptyFileWithAPiece",
                        Description("filename='game.pak' filesize='0' md5='" + kMd5A +
                                        "' piecenum='1' piecesize='16384'",
                                    "<piece sha1='" + Digest(0) + "'/>"),
                        false},
        DescriptionCase{"fileSizeOverflow",
                        Description("filename='game.pak' filesize='9223372036854775808' md5='" +
                                        kMd5A + "' piecenum='3' piecesize='16384'",
                                    kGoodPieces),
                        false},
        DescriptionCase{"rootNameIsExact",
                        "<torrent><file " + kGoodFile + ">" + kGoodPieces + "</file></torrent>",
                        false}),
    [](const testing::TestParamInfo<DescriptionCase>& param) { return param.param.name; });

TEST(XmlFiles, EmptyFileHasNoPieces) {
    const std::string xml = Description(
        "filename='empty.dat' filesize='0' md5='d41d8cd98f00b204e9800998ecf8427e' piecenum='0' "
        "piecesize='16384'",
        "");
    tinyxml2::XMLDocument document;
    ASSERT_EQ(tinyxml2::XML_SUCCESS, document.Parse(xml.data(), xml.size()));
    TzkLoadTorrent reader;
    // A zero-size file with zero pieces and no piece elements is accepted.
    ASSERT_TRUE(reader.ReadTorrent(document));
    EXPECT_EQ(0, reader.GetFileDescription().m_nFileSize);
    EXPECT_EQ(0u, reader.GetFileDescription().m_nPieceCount);
    EXPECT_TRUE(reader.GetFileDescription().m_pieceDigests.empty());
}

TEST(XmlFiles, MalformedFilesFailToLoad) {
    testsupport::TempDir dir;
    tinyxml2::XMLDocument document;
    // The bad texts are an unclosed element, a truncated tag, empty text, and binary text whose
    // explicit length of 9 keeps the leading NUL byte.
    for (const std::string& text :
         {std::string("<Config><tracker></Config>"), std::string("<Config"), std::string(),
          std::string("\x00\x01garbage", 9)}) {
        testsupport::WriteFile(dir / "bad.xml", text);
        EXPECT_FALSE(
            TZK::CPEER::TzkLoadXmlFile::LoadLocalXmlConfig(document, (dir / "bad.xml").string()))
            << text;
    }
    // A missing file fails the same way.
    EXPECT_FALSE(
        TZK::CPEER::TzkLoadXmlFile::LoadLocalXmlConfig(document, (dir / "missing.xml").string()));
}

TEST(LoadConfig, BlockSizeIsTheConfiguredKibibytesOnlyWhenABlockFitsOneMessage) {
    struct Case {
        int32_t kib;
        uint32_t bytes;
    };
    // Zero, negative and above-1024 values fall back to 8192 bytes. Otherwise the size is kib *
    // 1024, so 16 gives 16384 and 1024 gives 1048576.
    for (const Case& c : {Case{0, 8192}, Case{-4, 8192}, Case{8, 8192}, Case{16, 16384},
                          Case{1024, 1048576}, Case{1025, 8192}}) {
        TzkLoadConfig config;
        config.m_nPieceBlockSize = c.kib;
        EXPECT_EQ(config.GetBlockSize(), c.bytes) << c.kib << " KiB";
    }
}

} // namespace
