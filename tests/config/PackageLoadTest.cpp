/*
 * Runs the pack tool once per suite to publish two versions into a folder served over HTTP. The
 * tests then check that TzkLoadConfig, TzkLoadTorrent and TzkDownloadConfigFile read those
 * packages back exactly, and that they fail on hostile, cancelled or stalled downloads. The
 * suite's temporary folder, web server and expected file contents are static and shared by every
 * test. Each test has its own temporary folder and points TMPDIR at it through ScopedTmpDir, so
 * the engine's package folder and any stray files land where the test can inspect them. Load fills
 * the config from a package URL; LoadTorrent then reads one version's file records.
 */
#include "config/TzkClientConfig.h"
#include "config/TzkDownloadConfigFile.h"
#include "config/TzkLoadConfig.h"
#include "config/TzkLoadTorrent.h"
#include "core/TzkMD5.h"
#include "core/TzkSHA1.h"

#include "ChildProcess.h"
#include "LogCapture.h"
#include "NginxServer.h"
#include "TempDir.h"
#include "ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
using TZK::CPEER::TzkLoadConfig;
using TZK::CPEER::TzkLoadTorrent;

// Points $TMPDIR (where the engine keeps its package folder) at a folder for one test.
class ScopedTmpDir {
public:
    // Remembers whether TMPDIR was set at all, not just its text, so the destructor can unset an
    // absent variable instead of setting it to an empty string. The folder is created and limited
    // to owner access before TMPDIR points at it.
    explicit ScopedTmpDir(const fs::path& folder) {
        const char* old = std::getenv("TMPDIR");
        m_hadOld = old != nullptr;
        m_old = m_hadOld ? old : "";
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all);
        setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTmpDir() {
        if (m_hadOld) {
            setenv("TMPDIR", m_old.c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

private:
    bool m_hadOld = false;
    std::string m_old;
};

// Progress callback target: Report gets the object back through the user pointer, counts its calls
// and keeps the last maximum it was given.
struct Progress {
    int calls = 0;
    uint64_t lastMax = 0;
    static void Report(void* user, uint64_t, uint64_t max, uint32_t, const char*, const char*) {
        auto* progress = static_cast<Progress*>(user);
        ++progress->calls;
        progress->lastMax = max;
    }
};

// Callback for loads whose progress a test ignores.
void ReportNothing(void*, uint64_t, uint64_t, uint32_t, const char*, const char*) {}

// 256 KiB, i.e. 262144 bytes per piece.
constexpr uint32_t kPieceSize = 256 * 1024;

// Looks for the pack tool in QUARROW_BIN_DIR, or in the working directory when that variable is
// unset.
std::string PackTool() {
    const char* bin = std::getenv("QUARROW_BIN_DIR");
    return std::string(bin != nullptr ? bin : ".") + "/quarrow-pack";
}

class PackageLoadTest : public testing::Test {
protected:
    // Runs once for the whole suite. The folder and server are made with new because they must
    // outlive every test, and TearDownTestSuite deletes them. A failed ASSERT here only leaves
    // this function.
    static void SetUpTestSuite() {
        s_dir = new TempDir("quarrow-package");
        fs::create_directories(s_dir->path() / "www" / "hostile");
        testsupport::NginxServer::Options options;
        options.root = s_dir->path() / "www";
        s_nginx = new testsupport::NginxServer(options);
        // Two versions published one after the other into the same output folder.
        s_files["1.0.9"] = {{"setup.exe", testsupport::RandomBytes(size_t{700} * 1024, 1)}};
        // 3 MiB + 123 bytes, so at 256 KiB per piece setup.exe spans 12 full pieces and a 123-byte
        // thirteenth. The 700 KiB file of 1.0.9 gives 3 pieces.
        s_files["1.0.10"] = {{"setup.exe", testsupport::RandomBytes(3 * 1024 * 1024 + 123, 2)},
                             {"data 1.pak", testsupport::RandomBytes(50000, 3)}};
        for (const char* version : {"1.0.9", "1.0.10"}) {
            const fs::path input = s_dir->path() / "input" / version;
            fs::create_directories(input);
            for (const auto& file : s_files[version]) {
                WriteFile(input / file.first, file.second);
            }
            const testsupport::CommandResult result =
                testsupport::RunCommand({PackTool(),
                                         "--input",
                                         input.string(),
                                         "--version",
                                         version,
                                         "--config-url",
                                         Url("/config/"),
                                         "--mirror",
                                         Url("/mirror"),
                                         "--mirror",
                                         Url("/mirror2//"),
                                         "--tracker",
                                         "127.0.0.1:9000",
                                         "--tracker",
                                         "localhost:9002",
                                         "--nat",
                                         "127.0.0.1:9001",
                                         "--super-node",
                                         "10.1.2.3",
                                         "--ping",
                                         "127.0.0.1",
                                         "--attribute",
                                         "HttpDownThreadNum=8",
                                         "--attribute",
                                         "HttpIsStartBlockDown=1",
                                         "--piece-size",
                                         std::to_string(kPieceSize),
                                         "--out",
                                         (s_dir->path() / "www").string(),
                                         "--quiet"});
            ASSERT_EQ(0, result.status);
        }
    }

    static void TearDownTestSuite() {
        delete s_nginx;
        delete s_dir;
    }

    // Only valid once SetUpTestSuite has started the server.
    static std::string Url(const std::string& path) { return s_nginx->baseUrl() + path; }

    // Hex MD5 of the given bytes, the text form the file ids are compared against.
    static std::string Md5(const std::string& bytes) {
        TZK::CORE::md5 digest;
        digest.Update(bytes.data(), bytes.size());
        return digest.FinalHex();
    }

    // A hostile or hand-made package served at /hostile/<name>.
    static std::string Serve(const std::string& name,
                             const std::vector<std::pair<std::string, std::string>>& members) {
        // Writes the zip straight into the served folder, so the returned URL serves it at once.
        quarrowpack::ZipWriter zip((s_dir->path() / "www" / "hostile" / name).string());
        for (const auto& member : members) {
            zip.Add(member.first, member.second);
        }
        // EXPECT rather than ASSERT: gtest's fatal assertions can only be used in functions
        // returning void.
        EXPECT_TRUE(zip.Close());
        return Url("/hostile/" + name);
    }

    static TempDir* s_dir;
    static testsupport::NginxServer* s_nginx;
    static std::map<std::string, std::vector<std::pair<std::string, std::string>>> s_files;

    // Per-test folder that each test points TMPDIR at.
    TempDir m_tmp{"quarrow-tmp"};
};

TempDir* PackageLoadTest::s_dir = nullptr;
testsupport::NginxServer* PackageLoadTest::s_nginx = nullptr;
std::map<std::string, std::vector<std::pair<std::string, std::string>>> PackageLoadTest::s_files;

TEST_F(PackageLoadTest, EveryRecordMatchesWhatThePackToolWrote) {
    ScopedTmpDir tmp(m_tmp.path());
    TZK::CPEER::TzkClientSettings client;
    // Reads the client configuration the pack tool wrote next to the packages.
    ASSERT_EQ(TZK::CPEER::TzkClientConfig::kOk,
              TZK::CPEER::TzkClientConfig::Read(
                  (s_dir->path() / "www" / "ClientConfig.xml").string(), client));
    // The server URL is the --config-url folder plus Config.zip.
    EXPECT_EQ(Url("/config/Config.zip"), client.m_strServer);
    EXPECT_EQ("0", client.m_strClientIP);

    TzkLoadConfig config;
    config.SetVersion("1.0.9");
    // Starts at 100; a successful Load leaves it unchanged.
    int error = 100;
    ASSERT_TRUE(config.Load(error, ReportNothing, client.m_strServer));
    EXPECT_EQ(100, error);
    // 1.0.10 was published after 1.0.9, and the version set above is 1.0.9, so a newer version is
    // reported.
    EXPECT_EQ("1.0.10", config.GetLatestVersion());
    EXPECT_TRUE(config.m_bVersionKnown);
    EXPECT_TRUE(config.m_bHasNewVersion);
    ASSERT_EQ(2u, config.m_vecTracker.size());
    EXPECT_EQ("127.0.0.1:9000", config.m_vecTracker[0].ToString());
    // The host name given to the pack tool comes back resolved to its address.
    EXPECT_EQ("127.0.0.1:9002", config.m_vecTracker[1].ToString());
    ASSERT_EQ(1u, config.m_vecNatServer.size());
    EXPECT_EQ("127.0.0.1:9001", config.m_vecNatServer[0].ToString());
    EXPECT_TRUE(config.IsSuperNode("10.1.2.3"));
    EXPECT_EQ(std::vector<std::string>{"127.0.0.1"}, config.m_vecPingUrl);
    EXPECT_EQ(8, config.m_nHttpDownThreadNum);
    EXPECT_TRUE(config.m_bHttpIsStartBlockDown);
    // Not passed to the pack tool, so this is the value Load yields without that attribute.
    EXPECT_EQ(120000, config.m_nReqPieceTimeout);

    // The newer version is loaded first and the older second, so each LoadTorrent must replace the
    // previous version's records rather than add to them.
    for (const char* version : {"1.0.10", "1.0.9"}) {
        Progress progress;
        ASSERT_TRUE(config.LoadTorrent(version, &Progress::Report, &progress)) << version;
        EXPECT_GT(progress.calls, 0);
        EXPECT_EQ(version, config.GetVersion());
        // The mirror given as /mirror2// comes back without its trailing slashes.
        EXPECT_EQ((std::vector<std::string>{Url("/mirror"), Url("/mirror2")}),
                  config.m_vecDownFileUrl);
        const auto& files = s_files[version];
        ASSERT_EQ(files.size(), config.m_vecTorrentFile.size());
        int64_t total = 0;
        for (const auto& file : files) {
            total += static_cast<int64_t>(file.second.size());
        }
        EXPECT_EQ(total, config.m_nTotalSize);

        std::map<std::string, TZK::CPEER::TzkFileDescription> described;
        // Each record points at a torrent file, which is read on its own and indexed by the file
        // name it describes.
        for (const TZK::CPEER::TzkTorrentFileEntry& entry : config.m_vecTorrentFile) {
            TzkLoadTorrent reader;
            int loadError = 100;
            ASSERT_TRUE(reader.Load(loadError, entry.m_strPath, ReportNothing, nullptr));
            described[reader.GetFileDescription().m_strFileName] = reader.GetFileDescription();
        }
        for (const auto& file : files) {
            SCOPED_TRACE(std::string(version) + " " + file.first);
            ASSERT_EQ(1u, described.count(file.first));
            const TZK::CPEER::TzkFileDescription& description = described[file.first];
            const std::string& bytes = file.second;
            EXPECT_EQ(static_cast<int64_t>(bytes.size()), description.m_nFileSize);
            EXPECT_EQ(kPieceSize, description.m_nPieceSize);
            // The final check compares the file's MD5 text exactly with the file id.
            const fs::path mirrored = s_dir->path() / "www" / "mirror" / version / file.first;
            // 32 hex digits plus the terminating NUL.
            char computed[33] = {};
            ASSERT_NE(nullptr, TZK::CORE::MD5File(mirrored.string(),
                                                  static_cast<int64_t>(bytes.size()), computed));
            EXPECT_STREQ(computed, description.m_fileKey.GetText());
            EXPECT_EQ(Md5(bytes), description.m_fileKey.GetText());
            // Rounded-up division: 3145851 bytes give 13 pieces and 716800 bytes give 3.
            ASSERT_EQ((bytes.size() + kPieceSize - 1) / kPieceSize, description.m_nPieceCount);
            ASSERT_EQ(description.m_nPieceCount, description.m_pieceDigests.size());
            for (uint32_t i = 0; i < description.m_nPieceCount; ++i) {
                // substr stops at the end of the string, so the last piece is hashed at its short
                // length.
                const std::string piece =
                    bytes.substr(static_cast<size_t>(i) * kPieceSize, kPieceSize);
                EXPECT_EQ(TZK::CORE::CSHA1::Hash(piece.data(), piece.size()),
                          description.m_pieceDigests[i])
                    << "piece " << i;
            }
            // The space in the file name is percent-encoded in seed URLs. Each mirror yields one
            // URL, in the order the mirrors were given.
            const std::string path = std::string(version) + "/" +
                                     (file.first == "data 1.pak" ? "data%201.pak" : file.first);
            EXPECT_EQ((std::vector<std::string>{Url("/mirror/") + path, Url("/mirror2/") + path}),
                      config.GetSeedUrls(description.m_fileKey.GetText()));
        }
    }
    // Removes the package folder the loads created under TMPDIR.
    config.RemovePackageFolder();
}

TEST_F(PackageLoadTest, TemporaryFolderNamedLikeAMemberDoesNotConfuseRoles) {
    // TMPDIR itself is named after package members, so roles must come from the names inside the
    // package, not from anything in the extraction path.
    ScopedTmpDir tmp(m_tmp.path() / "ServerAttributeVersion-Torrent.xml");
    TzkLoadConfig config;
    int error = 100;
    ASSERT_TRUE(config.Load(error, ReportNothing, Url("/config/Config.zip")));
    ASSERT_TRUE(config.LoadTorrent("1.0.10", ReportNothing, nullptr));
    EXPECT_EQ(2u, config.m_vecTorrentFile.size());
}

TEST_F(PackageLoadTest, HostilePackagesFailCleanly) {
    ScopedTmpDir tmp(m_tmp.path());
    const std::string version = "<Config><Version id='1'/></Config>";
    const std::string server = "<Config/>";
    const std::string attribute = "<Config><Attribute/></Config>";
    struct Case {
        const char* name;
        std::string url;
        int error;
    };
    // A well-formed package, which is also the source of the truncated copy.
    const std::string good =
        Serve("good.zip",
              {{"Server.xml", server}, {"Attribute.xml", attribute}, {"Version.xml", version}});
    std::string truncated = ReadFile(s_dir->path() / "www" / "hostile" / "good.zip");
    // Dropping the last 40 bytes cuts into the records at the end of a zip archive that list its
    // members.
    truncated.resize(truncated.size() - 40);
    WriteFile(s_dir->path() / "www" / "hostile" / "truncated.zip", truncated);
    // Each case gives the error value Load must leave; 100 means it kept its starting value.
    // notAZipUrl keeps 100, while the equally absent missing.zip reports a different code.
    for (const Case& c : {
             Case{"traversal",
                  Serve("traversal.zip", {{"Server.xml", server},
                                          {"Attribute.xml", attribute},
                                          {"Version.xml", version},
                                          {"../../evil.xml", "x"}}),
                  100},
             Case{"truncated", Url("/hostile/truncated.zip"), 100},
             Case{"garbageXml",
                  Serve("garbage.zip", {{"Server.xml", "<Config><tracker>"},
                                        {"Attribute.xml", attribute},
                                        {"Version.xml", version}}),
                  101},
             Case{"noConfigRoot",
                  Serve("noroot.zip", {{"Server.xml", "<Servers/>"},
                                       {"Attribute.xml", attribute},
                                       {"Version.xml", version}}),
                  101},
             Case{"withoutAttributeXml",
                  Serve("noattr.zip", {{"Server.xml", server}, {"Version.xml", version}}), 100},
             Case{"notAZipUrl", Url("/hostile/Config.txt"), 100},
             Case{"missingPackage", Url("/hostile/missing.zip"), 3000},
         }) {
        TzkLoadConfig config;
        int error = 100;
        EXPECT_FALSE(config.Load(error, ReportNothing, c.url)) << c.name;
        EXPECT_EQ(c.error, error) << c.name;
    }
    // No case may leave the traversal member's file anywhere under the test's folder.
    std::vector<std::string> strays;
    for (const auto& entry : fs::recursive_directory_iterator(m_tmp.path())) {
        if (entry.path().filename() == "evil.xml") {
            strays.push_back(entry.path().string());
        }
    }
    // front() is only reached when the list is not empty, because gtest streams the message only
    // on failure.
    EXPECT_TRUE(strays.empty()) << strays.front();

    TzkLoadConfig config;
    int error = 100;
    // A good package still loads after the hostile ones, and its load also leaves no evil.xml in
    // P2P.tmp under the test's folder.
    EXPECT_TRUE(config.Load(error, ReportNothing, good));
    EXPECT_FALSE(fs::exists(m_tmp.path() / "P2P.tmp" / "evil.xml"));
}

TEST_F(PackageLoadTest, CancelledDownloadFailsWithoutLeavingAFile) {
    ScopedTmpDir tmp(m_tmp.path());
    // Already set when Load starts.
    const std::atomic<bool> cancel{true};
    TzkLoadConfig config;
    config.SetCancelFlag(&cancel);
    int error = 100;
    EXPECT_FALSE(config.Load(error, ReportNothing, Url("/config/Config.zip")));
    EXPECT_EQ(TzkLoadConfig::kErrorDownload, error);
    // Folders may remain, but no downloaded or partial file.
    for (const auto& entry : fs::recursive_directory_iterator(m_tmp.path())) {
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    }
}

// A server that takes the connection and never answers (here: the kernel's backlog of a socket
// that never accepts).
TEST_F(PackageLoadTest, StalledServerFailsTheDownloadInsteadOfHangingIt) {
    // Bound to port 0 on loopback so the kernel picks a free port, which getsockname reads back.
    // listen without accept lets the kernel complete connections into the backlog of 4, so the
    // client connects and then waits for a reply that never comes.
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, listen(listener, 4));
    ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length));
    const std::string url =
        "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/Config.zip";
    LogCapture log;
    TZK::CPEER::TzkDownloadConfigFile download;
    // Both timeouts set to 1 so the stalled request ends quickly.
    download.SetTimeouts(1, 1);
    EXPECT_FALSE(download.DownloadToFile(url, (m_tmp.path() / "Config.zip").string()));
    // The failed download leaves no file at its target.
    EXPECT_FALSE(fs::exists(m_tmp.path() / "Config.zip"));
    // Closed only after the download returned, so the connection stayed pending the whole time.
    close(listener);
    const std::vector<std::string> lines = log.Finish();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find("Url=" + url) != std::string::npos;
    })) << "the line names the URL";
}

TEST_F(PackageLoadTest, RolesComeFromMemberNames) {
    ScopedTmpDir tmp(m_tmp.path());
    // ServerVersion.xml must supply the tracker list and Version.xml the version, while readme.txt
    // is skipped.
    const std::string url =
        Serve("roles.zip",
              {{"ServerVersion.xml",
                "<Config><tracker><t ip='127.0.0.1' port='7000'/></tracker></Config>"},
               {"Attribute.xml", "<Config><Attribute><ReqPeerCount>3</ReqPeerCount></Attribute>"
                                 "</Config>"},
               {"Version.xml", "<Config><Version id='2.0'/></Config>"},
               {"readme.txt", "ignored"}});
    TzkLoadConfig config;
    int error = 100;
    ASSERT_TRUE(config.Load(error, ReportNothing, url));
    ASSERT_EQ(1u, config.m_vecTracker.size());
    EXPECT_EQ(3, config.m_nReqPeerCount);
    EXPECT_TRUE(config.HasVersion("2.0"));
    // SetVersion was never called, so no version counts as newer.
    EXPECT_FALSE(config.m_bHasNewVersion) << "no current version set";
}

TEST_F(PackageLoadTest, TorrentPackageWithoutTorrentListFetchesTheSingleXmlPackage) {
    ScopedTmpDir tmp(m_tmp.path());
    // Only a URL string so far; List-3.zip is written below, before any load fetches it.
    const std::string list = Url("/hostile/List-3.zip");
    const std::string server = Serve(
        "single.zip", {{"Server.xml", "<Config/>"},
                       {"Attribute.xml", "<Config/>"},
                       {"Version.xml", "<Config><Version id='3' fileSize='7'><DownFileAdrUrl>" +
                                           Url("/mirror") + "</DownFileAdrUrl><TorrentListUrl>" +
                                           list + "</TorrentListUrl></Version></Config>"}});
    Serve("List-3.zip", {{"List-3.xml", "<Config><Torrent fileSize='42'><f>abc</f></Torrent>"
                                        "</Config>"}});
    TzkLoadConfig config;
    int error = 100;
    ASSERT_TRUE(config.Load(error, ReportNothing, server));
    ASSERT_TRUE(config.LoadTorrent("3", ReportNothing, nullptr));
    // The total comes from the list's Torrent fileSize of 42, not the Version's 7, and the list
    // yields no file records.
    EXPECT_EQ(42, config.m_nTotalSize);
    EXPECT_TRUE(config.m_vecTorrentFile.empty());
}

} // namespace
