// The action reports of a player's run, as a statistics service on 127.0.0.1 receives them: the
// companion's install and uninstall reports and the program's download summaries.

#include "QuarrowExRig.h"

#include "CaptureServer.h"
#include "ReportDecoding.h"

#include <algorithm>

namespace apptest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One deadline for each waiting step of a test.
constexpr auto kStep = 30s;

// A GET carries its query after '?', a POST in its body. A leading "uuid=" is cut before
// unscrambling, and text that will not unscramble is parsed as an empty query.
std::vector<std::pair<std::string, std::string>> Query(const reporttest::CapturedRequest& request) {
    const std::string text = request.method == "GET"
                                 ? request.target.substr(request.target.find('?') + 1)
                                 : request.body;
    const auto query = reporttest::Unscramble(text.rfind("uuid=", 0) == 0 ? text.substr(5) : text);
    return reporttest::ParseQuery(query.value_or(""));
}

TEST(Reports, CompanionAndSummariesReachTheServiceInTheirFormat) {
    testsupport::XvfbServer xvfb;
    if (!xvfb.running()) {
        GTEST_SKIP() << "no X server: " << xvfb.error();
    }
    reporttest::CaptureServer service;
    QuarrowExRig rig(xvfb.display());
    PackageSite site;
    const fs::path folder = rig.home() / "Games";
    fs::create_directories(folder);
    auto program = rig.Start({"--client-config", site.clientConfig().string(), "--report-host",
                              "127.0.0.1:" + std::to_string(service.port())},
                             {"QUARROW_REPORTS=on"});
    // Reports are switched on by the environment entry, which replaces the rig's "off".
    ASSERT_TRUE(rig.ChooseFolderAndBegin(folder));
    ASSERT_TRUE(
        rig.WaitForTrace([](const TraceLine& l) { return Shows(l, "status", "下载完成!等待安装"); },
                         kStep, "the verified download"));
    ASSERT_TRUE(rig.ClickUntil(
        "Install", [](const TraceLine& l) { return !Shows(l, "window", "shown"); },
        "the window going away for the setup program"));
    // The window goes away for the setup program, after which the program must end by itself for
    // the quit summary to be sent.
    ASSERT_TRUE(program->wait(kStep).has_value());
    // Install (first sight of 1.0), Uninstall (finished), the summary at the finish and at quit.
    ASSERT_TRUE(service.WaitForRequests(4, kStep)) << service.Requests().size() << " requests";

    std::vector<std::string> actions;
    std::vector<std::string> summaries;
    for (const auto& request : service.Requests()) {
        const auto fields = Query(request);
        EXPECT_EQ(reporttest::QueryValue(fields, "game_id"), "017");
        actions.push_back(reporttest::QueryValue(fields, "act_id"));
        // Requests with this act id are the download summaries; all others come from the companion
        // and are sent with GET.
        if (actions.back() == "051103") {
            EXPECT_EQ(request.method, "POST");
            EXPECT_EQ(request.target, "/actionimp.json");
            summaries.push_back(reporttest::QueryValue(fields, "extend_data"));
        } else {
            EXPECT_EQ(request.method, "GET") << "the companion sends as info.brimble says";
            EXPECT_EQ(reporttest::QueryValue(fields, "extend_data"), "|amPDownLoader_0.0.2.001|");
        }
    }
    // Sorted, so the order in which the reports arrive does not matter.
    std::sort(actions.begin(), actions.end());
    EXPECT_EQ(actions, (std::vector<std::string>{"050540", "050541", "051103", "051103"}));
    ASSERT_EQ(summaries.size(), 2u);
    for (const std::string& summary : summaries) {
        // Each summary must begin with the peer field and report a finished download of version
        // 1.0.
        EXPECT_EQ(summary.rfind("|PeerID:", 0), 0u) << summary;
        EXPECT_NE(summary.find(",Finish:1,Ver:1.0,NatType:"), std::string::npos) << summary;
        EXPECT_NE(summary.find(",Speed:{}|"), std::string::npos) << summary;
    }
}

TEST(Reports, SwitchedOffNothingIsSent) {
    testsupport::XvfbServer xvfb;
    if (!xvfb.running()) {
        GTEST_SKIP() << "no X server: " << xvfb.error();
    }
    reporttest::CaptureServer service;
    QuarrowExRig rig(xvfb.display());
    PackageSite site;
    auto program = rig.Start({"--client-config", site.clientConfig().string(), "--report-host",
                              "127.0.0.1:" + std::to_string(service.port()), "--no-reports"},
                             {"QUARROW_REPORTS=on"});
    // The version is new, which would start the companion's install report.
    ASSERT_TRUE(rig.WaitForTrace([](const TraceLine& l) { return Shows(l, "version", "1.0"); },
                                 kStep, "the version"));
    // Three seconds with no request at all counts as nothing being sent.
    EXPECT_FALSE(service.WaitForRequests(1, 3s));
    // The program is still running, so the test ends it itself.
    program->signal(SIGTERM);
}

} // namespace
} // namespace apptest
