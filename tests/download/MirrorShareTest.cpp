// Two mirrors each held to the same rate by its network link (tc on a veth pair between network
// namespaces the test makes): quarrow-get uses both at once and each carries about half of the
// package.
#include "DownloadSite.h"

#include "ChildProcess.h"
#include "NetworkNamespace.h"
#include "NginxServer.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Body bytes nginx sent for requests under /mirror/, from its access log ("combined" format).
uint64_t MirrorBytes(const fs::path& accessLog) {
    // A matching line looks like "GET /mirror/... HTTP/1.1" 206 262144 ...: the text after the
    // request's closing quote gives status then bytes, and a line whose byte field is "-" fails
    // the read and is skipped.
    std::ifstream log(accessLog);
    uint64_t total = 0;
    for (std::string line; std::getline(log, line);) {
        const size_t request = line.find("\"GET /mirror/");
        if (request == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(line.find('"', request + 1) + 1));
        int status = 0;
        uint64_t bytes = 0;
        if (rest >> status >> bytes) {
            total += bytes;
        }
    }
    return total;
}

} // namespace

TEST(MirrorShare, TwoMirrorsHeldToTheSameRateCarryAboutHalfEach) {
    if (!NamedNetworkNamespace::Available()) {
        GTEST_SKIP() << "needs root for network namespaces and tc";
    }
    // The process id, cut to at most five digits, keeps namespace and device names apart between
    // runs and short enough for Linux interface names, which allow 15 characters; the longest
    // here, "qa" + tag + "p", has eight.
    const std::string tag = std::to_string(getpid() % 100000);
    NamedNetworkNamespace client("qwc" + tag);
    NamedNetworkNamespace mirrorA("qwa" + tag);
    NamedNetworkNamespace mirrorB("qwb" + tag);
    ASSERT_TRUE(client.ok() && mirrorA.ok() && mirrorB.ok());
    ASSERT_TRUE(LinkNamespaces(client, "10.201.1.1", mirrorA, "10.201.1.2", "qa" + tag));
    ASSERT_TRUE(LinkNamespaces(client, "10.201.2.1", mirrorB, "10.201.2.2", "qb" + tag));
    // 8 MB/s out of each mirror.
    for (const auto* mirror : {&mirrorA, &mirrorB}) {
        // The shaped device is the link's name with a trailing "p", and tc runs through the
        // mirror's namespace object, so the limit applies to what leaves that device on the
        // mirror's side.
        const std::string device = (mirror == &mirrorA ? "qa" : "qb") + tag + "p";
        // 64 mbit/s is 8 MB/s; the 64 kB burst lets short bursts through above that rate, and the
        // 200 ms latency bounds how long a packet may wait in the queue.
        ASSERT_TRUE(mirror->Run("tc qdisc add dev " + device +
                                " root tbf rate 64mbit burst 64kb latency 200ms"));
    }

    TempDir dir("quarrow-share");
    const fs::path source = dir / "source";
    const fs::path site = dir / "site";
    fs::create_directories(source);
    // Four files of 6 MiB plus 777 times i bytes: 6291456, 6292233, 6293010 and 6293787, about 24
    // MiB in all.
    for (int i = 0; i < 4; ++i) {
        WriteFile(source / ("part" + std::to_string(i) + ".pak"),
                  RandomBytes(6 * 1024 * 1024 + 777 * size_t(i), 40 + unsigned(i)));
    }
    // With 262144-byte pieces the files make 99 pieces (24 for part0, 25 for each other) to split
    // between the mirrors; the configuration is served by mirror A only.
    const CommandResult packed = RunCommand(
        {DownloadSite::BinDir() + "/quarrow-pack", "--input", source.string(), "--version", "1.0",
         "--config-url", "http://10.201.1.2/config", "--mirror", "http://10.201.1.2/mirror",
         "--mirror", "http://10.201.2.2/mirror", "--piece-size", "262144", "--attribute",
         "P2pHttpMixedDownMode=1", "--out", site.string(), "--quiet"});
    ASSERT_EQ(packed.status, 0) << packed.output;

    NginxServer::Options options;
    options.root = site;
    options.netns = mirrorA.name();
    options.address = "10.201.1.2";
    NginxServer nginxA(options);
    options.netns = mirrorB.name();
    options.address = "10.201.2.2";
    NginxServer nginxB(options);

    ChildProcess::Options processOptions;
    processOptions.stderrPath = (dir / "get.err").string();
    // Wrap runs quarrow-get in the client namespace, so its traffic to 10.201.x.2 crosses the
    // shaped links.
    ChildProcess get(client.Wrap({DownloadSite::BinDir() + "/quarrow-get", "--log-dir",
                                  (dir / "log").string(), (site / "ClientConfig.xml").string(),
                                  (dir / "down").string()}),
                     processOptions);
    ASSERT_EQ(ExitStatus(get, std::chrono::seconds(90)), 0) << ReadFile(dir / "get.err");
    for (int i = 0; i < 4; ++i) {
        const std::string name = "part" + std::to_string(i) + ".pak";
        EXPECT_TRUE(ReadFile(dir / "down" / name) == ReadFile(source / name)) << name;
    }
    // Only /mirror/ requests count, so the configuration fetched from A does not tilt the share
    // toward it.
    const double bytesA = double(MirrorBytes(nginxA.accessLog()));
    const double bytesB = double(MirrorBytes(nginxB.accessLog()));
    ASSERT_GT(bytesA + bytesB, 0.0);
    // For example 12 MiB from A and 13 MiB from B give a share of 0.48, inside the accepted 0.35
    // to 0.65.
    const double shareA = bytesA / (bytesA + bytesB);
    EXPECT_GT(shareA, 0.35) << "mirror A carried " << bytesA << " bytes, B " << bytesB;
    EXPECT_LT(shareA, 0.65) << "mirror A carried " << bytesA << " bytes, B " << bytesB;
}
