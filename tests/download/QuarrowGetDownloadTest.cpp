// Whole downloads as a user runs them: quarrow-get brings a package published by quarrow-pack to
// disk from real nginx mirrors and from a mirror that misbehaves on purpose.
#include "DownloadSite.h"

#include "WaitFor.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testsupport;
using namespace std::chrono_literals;
using Fault = FaultMirror::Fault;
namespace fs = std::filesystem;

namespace {

constexpr auto kDownloadDeadline = 60s;

// A UDP port on 127.0.0.1 that is bound, so that nothing (not even an ICMP error) answers what
// is sent to it: a tracker that never replies.
class SilentUdpPort {
public:
    SilentUdpPort() {
        m_fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot bind a UDP port on 127.0.0.1");
        }
        m_port = ntohs(address.sin_port);
    }
    ~SilentUdpPort() { close(m_fd); }
    SilentUdpPort(const SilentUdpPort&) = delete;
    SilentUdpPort& operator=(const SilentUdpPort&) = delete;
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

void AppendU64(std::string& bytes, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
}

void AppendU32(std::string& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// The side file of a data file whose every piece arrived over HTTP and was recorded, as the
// engine leaves it when it is stopped between the last piece and the final check. The file id is
// the MD5 of the source file, in lower case as quarrow-pack writes it.
std::string CompleteSideFile(const std::string& content, const fs::path& source) {
    const uint64_t pieces = DownloadSite::PieceCount(content);
    std::string bytes;
    AppendU64(bytes, 104 + pieces);
    AppendU64(bytes, content.size());
    AppendU64(bytes, pieces);
    AppendU64(bytes, DownloadSite::kPieceSize);
    AppendU64(bytes, content.size());
    bytes += RunCommand({"md5sum", source.string()}).output.substr(0, 32);
    bytes += std::string(pieces, '1');
    AppendU64(bytes, 0);
    AppendU64(bytes, content.size());
    AppendU32(bytes, 0);
    AppendU32(bytes, static_cast<uint32_t>(pieces));
    AppendU64(bytes, 0);
    return bytes;
}

// The cases of a table have a name: gtest shows it and names the test after it.
template <typename Case> void PrintTo(const Case& tested, std::ostream* out) {
    *out << tested.name;
}

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& tested) const {
        return tested.param.name;
    }
};

class QuarrowGetDownload : public ::testing::Test {
protected:
    // Runs quarrow-get to its end; its exit status (-1 when it overran the deadline).
    int Download(const std::string& stderrName) {
        auto child = site.StartQuarrowGet(stderrName);
        return ExitStatus(*child, kDownloadDeadline);
    }
    std::string Output(const std::string& stderrName) const {
        return fs::exists(site.path(stderrName)) ? ReadFile(site.path(stderrName)) : "";
    }

    DownloadSite site;
};

// --- clean downloads ------------------------------------------------------------------------

struct CleanCase {
    const char* name;
    std::vector<std::string> attributes;
    bool silentTracker;
    uint32_t pieceSize = DownloadSite::kPieceSize;
};

void PrintTo(const CleanCase& tested, std::ostream* out) {
    *out << tested.name;
}

class CleanDownload : public QuarrowGetDownload, public ::testing::WithParamInterface<CleanCase> {};

TEST_P(CleanDownload, EndsWithTheFolderByteIdenticalToTheSource) {
    SilentUdpPort tracker;
    DownloadSite::Publication publication{
        {site.NginxMirror()}, {}, GetParam().attributes, GetParam().pieceSize};
    if (GetParam().silentTracker) {
        publication.trackers.push_back(tracker.endpoint());
    }
    ASSERT_TRUE(site.Publish(publication));
    EXPECT_EQ(Download("get.err"), 0) << Output("get.err");
    EXPECT_TRUE(site.DownloadMatchesSource());
    EXPECT_NE(Output("get.err").find("complete and verified"), std::string::npos)
        << Output("get.err");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CleanDownload,
    ::testing::Values(
        CleanCase{"HttpOnly", {"P2pHttpMixedDownMode=1"}, false},
        CleanCase{"HttpOnlyInBlocks", {"P2pHttpMixedDownMode=1", "HttpIsStartBlockDown=1"}, false},
        CleanCase{"MixedWithSilentTracker", {}, true},
        CleanCase{"MixedWithSilentTrackerInBlocks", {"HttpIsStartBlockDown=1"}, true},
        // Pieces larger than one peer message: HTTP delivers them locally.
        CleanCase{"HttpOnlyTwoMiBPieces", {"P2pHttpMixedDownMode=1"}, false, 2097152}),
    CaseName());

// --- a first mirror that lies or fails ---------------------------------------------------------

struct BadMirrorCase {
    const char* name;
    FaultMirror::FaultRule rule;
    bool blocks;
    const char* report; // what quarrow-get must print of the bad source, if anything
};

void PrintTo(const BadMirrorCase& tested, std::ostream* out) {
    *out << tested.name;
}

class BadFirstMirror : public QuarrowGetDownload,
                       public ::testing::WithParamInterface<BadMirrorCase> {};

// The bad mirror comes first, so the engine starts with it and must leave it for the good one;
// the good one is never reported.
TEST_P(BadFirstMirror, IsLeftForTheGoodOne) {
    ASSERT_TRUE(site.Publish({{site.FaultMirrorUrl(), site.NginxMirror()},
                              {},
                              {"P2pHttpMixedDownMode=1", std::string("HttpIsStartBlockDown=") +
                                                             (GetParam().blocks ? "1" : "0")}}));
    site.faultMirror().AddFault(GetParam().rule);
    EXPECT_EQ(Download("get.err"), 0) << Output("get.err");
    EXPECT_TRUE(site.DownloadMatchesSource());
    const std::string output = Output("get.err");
    if (GetParam().report != nullptr) {
        EXPECT_NE(output.find(GetParam().report), std::string::npos) << output;
    }
    EXPECT_EQ(output.find("from 127.0.0.1"), std::string::npos) << output;
}

constexpr uint64_t kFifthPiece = 5 * DownloadSite::kPieceSize;

INSTANTIATE_TEST_SUITE_P(
    Mirrors, BadFirstMirror,
    ::testing::Values(
        BadMirrorCase{"LyingAboutEveryByte",
                      {"/mirror/1.0/a.bin", Fault::WrongBytes},
                      false,
                      "bad source reported: a.bin,InvalideData from 127.0.0.2"},
        // Both mirrors are in use: the piece comes from the good one long before the liar
        // reaches the count that reports it.
        BadMirrorCase{"LyingAboutOnePiece",
                      {"/mirror/1.0/a.bin", Fault::WrongBytes, kFifthPiece, kFifthPiece + 1},
                      false,
                      nullptr},
        BadMirrorCase{"WithoutAFile",
                      {"/mirror/1.0/b.bin", Fault::NotFound},
                      false,
                      "bad source reported: b.bin,404 from 127.0.0.2"},
        BadMirrorCase{"WithoutAFileInBlocks",
                      {"/mirror/1.0/b.bin", Fault::NotFound},
                      true,
                      "bad source reported: b.bin,404 from 127.0.0.2"},
        BadMirrorCase{"IgnoringRanges", {"/mirror/1.0/b.bin", Fault::WholeFile}, false, nullptr},
        BadMirrorCase{"Silent", {"/mirror/1.0/b.bin", Fault::Silent}, false, nullptr}),
    CaseName());

// A mirror that answers at once and then sends its bodies at a crawl, listed first for every
// file: its requests are given up once the good mirror shows how fast a piece can come.
TEST_F(QuarrowGetDownload, TricklingFirstMirrorIsLeftForTheGoodOne) {
    ASSERT_TRUE(site.Publish(
        {{site.FaultMirrorUrl(), site.NginxMirror()}, {}, {"P2pHttpMixedDownMode=1"}}));
    for (const auto& file : site.files()) {
        site.faultMirror().AddFault({DownloadSite::MirrorPath(file.first), Fault::Trickle});
    }
    EXPECT_EQ(Download("get.err"), 0) << Output("get.err");
    EXPECT_TRUE(site.DownloadMatchesSource());
}

// --- passing faults: the piece is asked for again ---------------------------------------------

struct TransientCase {
    const char* name;
    const char* file;
    Fault fault;
    uint64_t piece;
};

void PrintTo(const TransientCase& tested, std::ostream* out) {
    *out << tested.name;
}

class TransientFault : public QuarrowGetDownload,
                       public ::testing::WithParamInterface<TransientCase> {};

TEST_P(TransientFault, CostsOneMoreRequestForThatPiece) {
    ASSERT_TRUE(site.PublishOnTheFaultMirror());
    const uint64_t start = GetParam().piece * DownloadSite::kPieceSize;
    site.faultMirror().AddFault({DownloadSite::MirrorPath(GetParam().file), GetParam().fault, start,
                                 start + DownloadSite::kPieceSize, 1});
    EXPECT_EQ(Download("get.err"), 0) << Output("get.err");
    EXPECT_TRUE(site.DownloadMatchesSource());
    EXPECT_GE(site.RequestedPieces(GetParam().file).count(GetParam().piece), 2u);
}

// A stalled answer costs the range client's 15-second receive time-out.
INSTANTIATE_TEST_SUITE_P(
    Faults, TransientFault,
    ::testing::Values(TransientCase{"CutBody", "a.bin", Fault::CutBody, 3},
                      TransientCase{"CutFirstPiece", "b.bin", Fault::CutBody, 0},
                      TransientCase{"WrongBytes", "c.txt", Fault::WrongBytes, 1},
                      TransientCase{"WholeFileForARange", "a.bin", Fault::WholeFile, 38},
                      TransientCase{"Stall", "b.bin", Fault::Stall, 10}),
    CaseName());

// --- stopped and started again ----------------------------------------------------------------

struct StopCase {
    const char* name;
    int signal;
    int status;
};

void PrintTo(const StopCase& tested, std::ostream* out) {
    *out << tested.name;
}

class StoppedDownload : public QuarrowGetDownload,
                        public ::testing::WithParamInterface<StopCase> {};

// What the side files recorded before the stop is never fetched again; what sat in the write
// cache may be.
TEST_P(StoppedDownload, ResumesFromTheSideFilesWithoutFetchingVerifiedPiecesAgain) {
    ASSERT_TRUE(site.PublishOnTheFaultMirror());
    site.faultMirror().SetAnswerDelay(40ms);
    auto first = site.StartQuarrowGet("first.err");
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string map = site.SideFileMap("a.bin");
            return std::count(map.begin(), map.end(), '1') >= 10;
        },
        kDownloadDeadline))
        << Output("first.err");
    first->signal(GetParam().signal);
    EXPECT_EQ(ExitStatus(*first, 20s), GetParam().status) << Output("first.err");

    std::map<std::string, std::string> recorded;
    size_t kept = 0;
    for (const auto& [name, content] : site.files()) {
        recorded[name] = fs::exists(site.downloadDir() / name)
                             ? std::string(DownloadSite::PieceCount(content), '1')
                             : site.SideFileMap(name);
        kept += static_cast<size_t>(std::count(recorded[name].begin(), recorded[name].end(), '1'));
        // The side file's own format: '1' for a piece on disk, 0 for any other.
        EXPECT_EQ(recorded[name].find_first_not_of(std::string("1\0", 2)), std::string::npos)
            << name;
    }
    site.faultMirror().ClearRequests();
    site.faultMirror().SetAnswerDelay(0ms);
    EXPECT_EQ(Download("second.err"), 0) << Output("second.err");
    EXPECT_TRUE(site.DownloadMatchesSource());
    EXPECT_GE(kept, 10u);
    for (const auto& [name, map] : recorded) {
        for (const uint64_t piece : site.RequestedPieces(name)) {
            EXPECT_TRUE(piece >= map.size() || map[piece] != '1')
                << name << " piece " << piece << " was verified before the stop";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedDownload,
                         ::testing::Values(StopCase{"Killed", SIGKILL, 128 + SIGKILL},
                                           StopCase{"Interrupted", SIGINT, 130}),
                         CaseName());

// --- run again over a finished download ---------------------------------------------------------

TEST_F(QuarrowGetDownload, RunAgainOverAFinishedDownloadFetchesNothing) {
    ASSERT_TRUE(site.PublishOnTheFaultMirror());
    ASSERT_EQ(Download("first.err"), 0) << Output("first.err");
    site.faultMirror().ClearRequests();
    EXPECT_EQ(Download("second.err"), 0) << Output("second.err");
    EXPECT_TRUE(site.DownloadMatchesSource());
    EXPECT_EQ(site.faultMirror().requests().size(), 0u);
}

// --- a damaged data file ----------------------------------------------------------------------

class DamagedFile : public QuarrowGetDownload, public ::testing::WithParamInterface<bool> {};

// a.bin is on disk with every piece but one intact and counts as complete (its side file says
// so, or is lost, which makes the engine take every piece as present): the final check finds the
// bad piece, and only that piece is fetched again.
TEST_P(DamagedFile, IsRepairedByTheFinalCheckWithOnlyTheBadPieceFetchedAgain) {
    const bool withSideFile = GetParam();
    ASSERT_TRUE(site.PublishOnTheFaultMirror());
    const std::string& content = site.files().at("a.bin");
    std::string damaged = content;
    const size_t badPiece = 7;
    for (size_t i = 0; i < 100; ++i) {
        char& byte = damaged[badPiece * DownloadSite::kPieceSize + 1000 + i];
        byte = static_cast<char>(~byte);
    }
    fs::create_directories(site.downloadDir());
    WriteFile(site.downloadDir() / "a.bin.zk", damaged);
    if (withSideFile) {
        WriteFile(site.downloadDir() / "a.bin.zk.info",
                  CompleteSideFile(content, site.path("source") / "a.bin"));
    }
    EXPECT_EQ(Download("get.err"), 0) << Output("get.err");
    EXPECT_TRUE(site.DownloadMatchesSource());
    const auto requested = site.RequestedPieces("a.bin");
    EXPECT_EQ(std::set<uint64_t>(requested.begin(), requested.end()), std::set<uint64_t>{badPiece});
}

INSTANTIATE_TEST_SUITE_P(SideFile, DamagedFile, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& tested) {
                             return tested.param ? "Complete" : "Lost";
                         });

} // namespace
