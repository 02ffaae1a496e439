// libPollwick.so as the program meets it: loaded by path, its exports resolved by name, sending
// to a real HTTP server on 127.0.0.1.

#include "CaptureServer.h"
#include "PollwickLibrary.h"
#include "ReportDecoding.h"

#include "ChildProcess.h"
#include "Loopback.h"
#include "TempDir.h"

#include "platform/AdapterAddresses.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

using namespace reporttest;
using namespace std::chrono_literals;

namespace {

// The library honours proxy settings from the environment; the stand-in service is reached
// directly. Set before main, while no thread can read the environment.
const bool kLoopbackIsDirect = setenv("no_proxy", "127.0.0.1", 1) == 0;

// Upper limit for each wait on the capture server; a report that has not arrived by then fails the
// test instead of hanging it.
constexpr auto kArrival = 10s;
// The longest a request may hold the worker: 5 s to connect, 3 s for the exchange; plus slack.
constexpr auto kShutdownBound = 9s;
// The same bound as kShutdownBound, in milliseconds, for comparison with TimedMs results. The two
// must be changed together.
constexpr int64_t kShutdownBoundMs = 9000;

using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds a host record aimed at the loopback capture server, in field order: host, port, url,
// method, game 17 and type 1. The default method text "NULL" is not one of the spellings that
// select GET, so a default record sends by POST.
ReportServerInfo ServerAt(uint16_t port, const char* method = "NULL") {
    return {"127.0.0.1", port, "/actionimp.json", method, 17, 1};
}

// Builds a report for game 17 and type 1, matching ServerAt. Value-initialisation leaves every
// other number zero and every other text null. extend_data points at the caller's string, which
// must outlive the SendRequest call.
ReportRequest Report(int32_t actId, const char* text) {
    ReportRequest report{};
    report.game_id = 17;
    report.c_type = 1;
    report.act_id = actId;
    report.extend_data = text;
    return report;
}

// The query a request carries, unscrambled as the report service does it.
Fields ReceivedQuery(const CapturedRequest& request) {
    // A GET request carries the query after the '?' in its target, and a POST request carries it
    // in its body. Without a '?', find gives npos and npos + 1 wraps to 0. The whole target is
    // then taken, and the "uuid=" check below fails.
    const std::string text = request.method == "GET"
                                 ? request.target.substr(request.target.find('?') + 1)
                                 : request.body;
    // The scrambled query follows the five characters "uuid=".
    EXPECT_EQ(text.substr(0, 5), "uuid=");
    // A text that does not unscramble is only flagged, not treated as fatal. The empty fallback
    // parses to one empty field, so later lookups in it fail too.
    const auto query = Unscramble(text.substr(5));
    EXPECT_TRUE(query) << text;
    return ParseQuery(query.value_or(""));
}

// Collects the act_id of each captured request in arrival order. Comparing these lists checks both
// which reports got through and the order they came in.
std::vector<std::string> ActIds(const std::vector<CapturedRequest>& requests) {
    std::vector<std::string> ids;
    ids.reserve(requests.size());
    for (const auto& request : requests) {
        ids.push_back(QueryValue(ReceivedQuery(request), "act_id"));
    }
    return ids;
}

// Returns Unix time in milliseconds shifted by the local UTC offset: tm_gmtoff seconds times 1000,
// so UTC+8 adds 28,800,000. This is the clock that end_time is checked against. localtime_r avoids
// the shared static result of localtime.
int64_t LocalNowMs() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() +
           static_cast<int64_t>(local.tm_gmtoff) * 1000;
}

// The expected mac_addr: the text of the first adapter address alone, or empty when the machine
// has none.
std::string FirstMacText() {
    const auto addresses = platform::AdapterAddresses();
    return addresses.empty() ? "" : platform::AdapterAddressText({addresses.front()});
}

// How long an action took, in milliseconds.
template <typename Action> int64_t TimedMs(Action&& action) {
    // Uses steady_clock, so a wall-clock change during the action cannot distort the measured
    // time.
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

} // namespace

// Sends one POST report through the whole path and checks its headers, field order and widths,
// signature, timestamp and copied text.
TEST(PollwickReports, PostCarriesTheSignedScrambledQuery) {
    CaptureServer server;
    PollwickLibrary library;
    // The program's order: the library's own defaults first, then its fixed settings.
    ASSERT_TRUE(library.Initialize(nullptr));
    const ReportServerInfo info = ServerAt(server.port());
    // This second Initialize replaces the library's defaults with the capture server's record,
    // with no Unitialize in between.
    ASSERT_TRUE(library.Initialize(&info));

    // before and after bracket the send, so the reported end_time must fall between them.
    const int64_t before = LocalNowMs();
    std::string summary = "PeerID:0A1B,Finish:1,Speed:{}";
    const ReportRequest report = Report(51103, summary.c_str());
    EXPECT_NE(library.SendRequest(&report), 0);
    // Overwrites the caller's text as soon as SendRequest returns. If the library read this buffer
    // later, the captured extend_data would show 'z's and the final check would fail.
    summary.assign(summary.size(), 'z'); // the library keeps its own copy
    ASSERT_TRUE(server.WaitForRequests(1, kArrival));
    const int64_t after = LocalNowMs();
    // Shutdown comes only after the request has arrived, because an earlier Unitialize may drop a
    // report still queued.
    library.Unitialize();

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const CapturedRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/actionimp.json");
    // Compared as one exact string, spacing included, so any change to the POST header text shows
    // up here.
    EXPECT_EQ(request.Header("Accept"),
              "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
              "application/msword, application/x-shockwave-flash, * / *");
    EXPECT_EQ(request.Header("Referer"), "http://127.0.0.1/actionimp.json");
    EXPECT_EQ(request.Header("Accept-Language"), "zh-cn,en-us;q=0.5");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.Header("Proxy-Connection"), "Keep-Alive");
    EXPECT_EQ(request.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98; .NET "
                                            "CLR 1.0.3705; .NET CLR 1.1.4322)");
    EXPECT_EQ(request.Header("Host"), "127.0.0.1");
    // Content-Length must appear exactly once and equal the body length the server actually read.
    EXPECT_EQ(request.HeaderCount("Content-Length"), 1u);
    EXPECT_EQ(request.Header("Content-Length"), std::to_string(request.body.size()));
    EXPECT_EQ(request.Header("Pragma"), "no-cache");
    // Header yields an empty result for an absent name, so this checks that no Expect header was
    // sent at all.
    EXPECT_FALSE(request.Header("Expect"));
    // No header name may occur more than once in the request.
    for (const auto& header : request.headers) {
        EXPECT_EQ(request.HeaderCount(header.first), 1u) << header.first;
    }

    const Fields fields = ReceivedQuery(request);
    std::vector<std::string> keys;
    for (const auto& field : fields) {
        keys.push_back(field.first);
    }
    // All 17 fields must be present, in the order the service reads them.
    EXPECT_EQ(keys, (std::vector<std::string>{"game_id", "c_type", "act_id", "server_id", "acount",
                                              "v_key", "mac_addr", "start_time", "end_time",
                                              "server_ip", "role_name", "act_result", "act_time",
                                              "c_ip", "web_ip", "http_stat", "extend_data"}));
    // game_id and c_type are zero-padded to three digits, and act_id to six: 51103 becomes
    // "051103".
    EXPECT_EQ(QueryValue(fields, "game_id"), "017");
    EXPECT_EQ(QueryValue(fields, "c_type"), "001");
    EXPECT_EQ(QueryValue(fields, "act_id"), "051103");
    // server_id is not padded; Report leaves it at 0.
    EXPECT_EQ(QueryValue(fields, "server_id"), "0");
    // acount is present but empty, because Report leaves its text null.
    EXPECT_EQ(QueryValue(fields, "acount"), "");
    // MD5 of "0170051103" and the service's salt.
    EXPECT_EQ(QueryValue(fields, "v_key"), "553207915D6AD8AE2A2A0B7D4E405620");
    // Only the first adapter's address is reported.
    EXPECT_EQ(QueryValue(fields, "mac_addr"), FirstMacText());
    // stoll throws if end_time is not a number, which fails the test.
    const int64_t endTime = std::stoll(QueryValue(fields, "end_time"));
    EXPECT_GE(endTime, before);
    EXPECT_LE(endTime, after);
    EXPECT_EQ(QueryValue(fields, "act_result"), "0");
    // extend_data wraps the text in bars. With no count or byte figure, nothing follows the
    // closing bar.
    EXPECT_EQ(QueryValue(fields, "extend_data"), "|PeerID:0A1B,Finish:1,Speed:{}|");
}

// Method selection depends on exact spelling: "GET" and "get" give GET, while "Get" and "NULL"
// fall back to POST.
TEST(PollwickReports, OnlyGetInLowerOrUpperCaseSelectsGet) {
    CaptureServer server;
    PollwickLibrary library;
    const char* methods[] = {"GET", "get", "Get", "NULL"};
    // Each pass re-initialises with the next method while the worker keeps running, and tags its
    // report with act i + 1.
    for (size_t i = 0; i < std::size(methods); ++i) {
        const ReportServerInfo info = ServerAt(server.port(), methods[i]);
        ASSERT_TRUE(library.Initialize(&info));
        const ReportRequest report = Report(static_cast<int32_t>(i + 1), "m");
        EXPECT_NE(library.SendRequest(&report), 0);
        // Waiting for the running total before the next Initialize keeps requests[i] paired with
        // methods[i].
        ASSERT_TRUE(server.WaitForRequests(i + 1, kArrival)) << methods[i];
    }
    library.Unitialize();

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    // The first two requests are GET: the query is in the target, the body is empty, and they
    // carry a header set different from the POST one.
    for (size_t i = 0; i < 2; ++i) {
        const CapturedRequest& get = requests[i];
        EXPECT_EQ(get.method, "GET") << methods[i];
        EXPECT_EQ(get.target.substr(0, 21), "/actionimp.json?uuid=");
        EXPECT_EQ(get.body, "");
        EXPECT_EQ(get.Header("Accept"), "*/*");
        EXPECT_EQ(get.Header("Accept-Language"), "zh-cn");
        EXPECT_EQ(get.Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; "
                                            ".NET CLR 2.0.50727; .NET CLR 1.1.4322)");
        EXPECT_EQ(get.Header("Host"), "127.0.0.1");
        // The GET header set sends the Connection value "Closed", compared exactly as sent.
        EXPECT_EQ(get.Header("Connection"), "Closed");
    }
    // "Get" and "NULL" both gave POST, with the bare url as the target.
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(requests[i].method, "POST") << methods[i];
        EXPECT_EQ(requests[i].target, "/actionimp.json");
    }
    EXPECT_EQ(ActIds(requests), (std::vector<std::string>{"000001", "000002", "000003", "000004"}));
}

// Thirty reports from one thread must reach the server in the order SendRequest received them.
TEST(PollwickReports, ReportsArriveInTheOrderTheyWereHandedOver) {
    CaptureServer server;
    PollwickLibrary library;
    const ReportServerInfo info = ServerAt(server.port());
    ASSERT_TRUE(library.Initialize(&info));
    std::vector<std::string> expected;
    for (int32_t act = 1; act <= 30; ++act) {
        const ReportRequest report = Report(act, "order");
        ASSERT_NE(library.SendRequest(&report), 0);
        // Builds the expected act_id with six-digit padding: 7 gives "000007" and 12 gives
        // "000012". The two-way choice only holds because act stays below 100.
        expected.push_back(std::string(act < 10 ? "00000" : "0000") + std::to_string(act));
    }
    ASSERT_TRUE(server.WaitForRequests(expected.size(), kArrival));
    library.Unitialize();
    EXPECT_EQ(ActIds(server.Requests()), expected);
}

// Two threads sending 20 reports each must not mix fields between reports or lose any.
TEST(PollwickReports, ConcurrentCallersKeepTheirReportsApart) {
    CaptureServer server;
    PollwickLibrary library;
    const ReportServerInfo info = ServerAt(server.port());
    ASSERT_TRUE(library.Initialize(&info));
    // Each caller uses its own act range (100000 to 100019, and 200000 to 200019) and puts "from-"
    // plus the act into the text. A request whose text and act_id disagree reveals a mix-up.
    auto caller = [&library](int32_t firstAct) {
        for (int32_t act = firstAct; act < firstAct + 20; ++act) {
            // text is destroyed at the end of each pass, so the report must already be copied when
            // SendRequest returns.
            const std::string text = "from-" + std::to_string(act);
            const ReportRequest report = Report(act, text.c_str());
            library.SendRequest(&report);
        }
    };
    std::thread first(caller, 100000);
    std::thread second(caller, 200000);
    first.join();
    second.join();
    // Both threads are joined first, so every report is queued before the wait for all 40 starts.
    ASSERT_TRUE(server.WaitForRequests(40, kArrival));
    library.Unitialize();

    std::set<std::string> acts;
    for (const auto& request : server.Requests()) {
        const Fields fields = ReceivedQuery(request);
        const std::string act = QueryValue(fields, "act_id");
        // Six-digit act ids come back unchanged by the padding, so "from-" plus the act_id
        // rebuilds the text that was sent.
        EXPECT_EQ(QueryValue(fields, "extend_data"), "|from-" + act + "|");
        acts.insert(act);
    }
    // Forty distinct act ids means every report arrived, each under its own act_id.
    EXPECT_EQ(acts.size(), 40u);
}

// SendRequest accepts reports only between Initialize and Unitialize, and the library can be
// started again afterwards.
TEST(PollwickReports, NothingIsSentOutsideInitializeAndUnitialize) {
    CaptureServer server;
    PollwickLibrary library;
    const ReportRequest early = Report(1, "early");
    // Before Initialize, SendRequest returns 0 and nothing reaches the server.
    EXPECT_EQ(library.SendRequest(&early), 0);

    const ReportServerInfo info = ServerAt(server.port());
    ASSERT_TRUE(library.Initialize(&info));
    const ReportRequest counted = Report(2, "counted");
    EXPECT_NE(library.SendRequest(&counted), 0);
    ASSERT_TRUE(server.WaitForRequests(1, kArrival));
    library.Unitialize();
    library.Unitialize(); // a second shutdown does nothing
    const ReportRequest late = Report(3, "late");
    // After shutdown, SendRequest returns 0 again.
    EXPECT_EQ(library.SendRequest(&late), 0);

    // A new start has a new worker and queue.
    ASSERT_TRUE(library.Initialize(&info));
    const ReportRequest again = Report(4, "again");
    EXPECT_NE(library.SendRequest(&again), 0);
    ASSERT_TRUE(server.WaitForRequests(2, kArrival));
    library.Unitialize();
    // Only the reports sent while the library was initialised arrived.
    EXPECT_EQ(ActIds(server.Requests()), (std::vector<std::string>{"000002", "000004"}));
}

// Bad settings leave the library uninitialised. Bad reports are refused with a message on stderr.
// Neither stops later sends from working.
TEST(PollwickReports, NullAndOversizeInputIsRefused) {
    CaptureServer server;
    PollwickLibrary library;
    // InitializeEx with no path fails.
    EXPECT_FALSE(library.InitializeEx(nullptr));
    ReportServerInfo info = ServerAt(server.port());
    // Three hosts are refused in turn: a null one, one a byte over POLLWICK_MAX_SETTING_TEXT, and
    // one with CR LF that would put an extra line into the request headers.
    info.HostName = nullptr;
    EXPECT_FALSE(library.Initialize(&info));
    const std::string longHost(POLLWICK_MAX_SETTING_TEXT + 1, 'h');
    info.HostName = longHost.c_str();
    EXPECT_FALSE(library.Initialize(&info));
    info.HostName = "127.0.0.1\r\nX-Injected: yes";
    EXPECT_FALSE(library.Initialize(&info));
    const ReportRequest unsent = Report(1, "x");
    EXPECT_EQ(library.SendRequest(&unsent), 0); // none of the above initialised the library

    info.HostName = "127.0.0.1";
    ASSERT_TRUE(library.Initialize(&info));
    // A null report is refused and returns 0.
    EXPECT_EQ(library.SendRequest(nullptr), 0);
    // In an all-zero report, null texts are treated as empty, game 0 gives "000" and act 0 gives
    // "000000".
    const ReportRequest allNull{};
    EXPECT_NE(library.SendRequest(&allNull), 0); // null texts count as empty

    // Each size trips a different limit, told apart by the log lines. A 300-byte account exceeds
    // the signature input. 2000 bytes fits the scrambler but not the request text. 4000 bytes
    // exceeds the 3276 bytes the scrambler takes. 5000 bytes exceeds the 4095-byte limit on any
    // one text.
    const std::string longAccount(300, 'a');
    const std::string tooLongToSend(2000, 'x');
    const std::string tooLongToScramble(4000, 'x');
    const std::string longerThanAnyRequest(5000, 'x');
    ReportRequest accountReport = Report(5, "a");
    accountReport.acount = longAccount.c_str();
    const ReportRequest refused[] = {accountReport, Report(6, tooLongToSend.c_str()),
                                     Report(7, tooLongToScramble.c_str()),
                                     Report(8, longerThanAnyRequest.c_str())};
    // gtest's internal stderr capture collects the drop messages written during the loop.
    testing::internal::CaptureStderr();
    for (const auto& report : refused) {
        EXPECT_EQ(library.SendRequest(&report), 0) << report.act_id;
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("report dropped: its account of 300 bytes does not fit"), std::string::npos)
        << log;
    EXPECT_NE(log.find("report dropped: its request text of "), std::string::npos) << log;
    EXPECT_NE(log.find("report dropped: its query of "), std::string::npos) << log;
    EXPECT_NE(log.find("report dropped: one of its texts is longer than 4095"), std::string::npos)
        << log;

    // Refusals leave the queue working, so a normal report still goes out.
    const ReportRequest fine = Report(9, "fine");
    EXPECT_NE(library.SendRequest(&fine), 0);
    ASSERT_TRUE(server.WaitForRequests(2, kArrival));
    library.Unitialize();
    const auto requests = server.Requests();
    // "000000" is the all-zero report and "000009" the last one; none of the four refused reports
    // arrived.
    EXPECT_EQ(ActIds(requests), (std::vector<std::string>{"000000", "000009"}));
    const Fields empty = ReceivedQuery(requests.at(0));
    // Zero-padding applies to a zero game as well.
    EXPECT_EQ(QueryValue(empty, "game_id"), "000");
    EXPECT_EQ(QueryValue(empty, "extend_data"), "");
}

// A service that answers with an error is not asked again.
TEST(PollwickReports, ErrorAnswersAreNotRetried) {
    // In Error mode the server answers every request with an error status.
    CaptureServer server(CaptureServer::Mode::Error);
    PollwickLibrary library;
    const ReportServerInfo info = ServerAt(server.port());
    ASSERT_TRUE(library.Initialize(&info));
    for (int32_t act = 1; act <= 3; ++act) {
        const ReportRequest report = Report(act, "refused");
        EXPECT_NE(library.SendRequest(&report), 0);
    }
    ASSERT_TRUE(server.WaitForRequests(3, kArrival));
    library.Unitialize();
    // Exactly the three ids, once each; a retry would add a repeated id.
    EXPECT_EQ(ActIds(server.Requests()), (std::vector<std::string>{"000001", "000002", "000003"}));
}

// With nothing listening, the report is lost and shutdown stays within its bound. The same library
// object then works against a live server.
TEST(PollwickReports, AServiceThatIsDownCostsNothing) {
    PollwickLibrary library;
    // FreeTcpPort gives a port with no listener, so the connection fails.
    const ReportServerInfo down = ServerAt(testsupport::FreeTcpPort());
    ASSERT_TRUE(library.Initialize(&down));
    const ReportRequest lost = Report(1, "lost");
    EXPECT_NE(library.SendRequest(&lost), 0);
    EXPECT_LT(TimedMs([&] { library.Unitialize(); }), kShutdownBoundMs);

    CaptureServer server;
    const ReportServerInfo up = ServerAt(server.port());
    ASSERT_TRUE(library.Initialize(&up));
    const ReportRequest sent = Report(2, "sent");
    EXPECT_NE(library.SendRequest(&sent), 0);
    ASSERT_TRUE(server.WaitForRequests(1, kArrival));
    library.Unitialize();
    // The lost report is not delivered later to the new server.
    EXPECT_EQ(ActIds(server.Requests()), (std::vector<std::string>{"000002"}));
}

// Uses a server that accepts requests but never answers them.
TEST(PollwickReports, ASilentServiceTimesOutAndShutdownStaysBounded) {
    CaptureServer server(CaptureServer::Mode::Silent);
    PollwickLibrary library;
    const ReportServerInfo info = ServerAt(server.port());
    ASSERT_TRUE(library.Initialize(&info));
    for (int32_t act = 1; act <= 3; ++act) {
        const ReportRequest report = Report(act, "unanswered");
        EXPECT_NE(library.SendRequest(&report), 0);
    }
    // The first request times out, so the worker moves on to the second...
    ASSERT_TRUE(server.WaitForRequests(2, kArrival));
    // ...which shutdown lets finish, within its time-out; the third is never sent.
    EXPECT_LT(TimedMs([&] { library.Unitialize(); }), kShutdownBoundMs);
    // Only the first two reports reached the server.
    EXPECT_EQ(ActIds(server.Requests()), (std::vector<std::string>{"000001", "000002"}));
}

// WaitForSent reports whether the queue emptied within the given number of milliseconds.
TEST(PollwickReports, WaitForSentReturnsOnceTheQueueIsOutAndGivesUpOnSilence) {
    {
        CaptureServer server;
        PollwickLibrary library;
        const ReportServerInfo info = ServerAt(server.port());
        // Before Initialize there is no queue to wait on, so WaitForSent gives false.
        EXPECT_FALSE(library.WaitForSent(100)) << "nothing to wait for before Initialize";
        ASSERT_TRUE(library.Initialize(&info));
        for (int32_t act = 1; act <= 20; ++act) {
            const ReportRequest report = Report(act, "drained");
            ASSERT_NE(library.SendRequest(&report), 0);
        }
        // 20 s is ample for 20 loopback requests; true means every one of them was sent.
        ASSERT_TRUE(library.WaitForSent(20000));
        // Everything left before the wait returned: Unitialize drops nothing now.
        EXPECT_EQ(server.Requests().size(), 20u);
        library.Unitialize();
    }
    CaptureServer silent(CaptureServer::Mode::Silent);
    PollwickLibrary library;
    const ReportServerInfo info = ServerAt(silent.port());
    ASSERT_TRUE(library.Initialize(&info));
    const ReportRequest report = Report(1, "unanswered");
    ASSERT_NE(library.SendRequest(&report), 0);
    // One unanswered request keeps the queue from emptying within 300 ms, so the wait gives up and
    // returns false.
    EXPECT_FALSE(library.WaitForSent(300)) << "a report still in flight is not sent";
    library.Unitialize();
}

// A host process that exits without Unitialize while a request hangs on a silent service must
// still exit promptly, with status 0.
TEST(PollwickReports, AHostExitingWithoutShutdownIsNotHeldBySilence) {
    CaptureServer server(CaptureServer::Mode::Silent);
    testsupport::TempDir dir;
    // pollwick_exit_probe is built into the same folder as the library.
    const std::string bin = std::filesystem::path(PollwickLibrary::BuiltPath()).parent_path();
    // The probe gets the library path, the server port and the path of a go file. The test creates
    // that file only once a request is in flight.
    testsupport::ChildProcess probe({bin + "/pollwick_exit_probe", PollwickLibrary::BuiltPath(),
                                     std::to_string(server.port()), (dir / "go").string()});
    // Waiting for the first request ensures one is in flight before the probe is told to exit.
    ASSERT_TRUE(server.WaitForRequests(1, kArrival));
    std::optional<int> status;
    const int64_t exitMs = TimedMs([&] {
        testsupport::WriteFile(dir / "go", "");
        // wait gives no value if the probe is still running after kShutdownBound.
        status = probe.wait(kShutdownBound);
    });
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, 0);
    // The request in flight is cut short rather than waited out (3 s of silence).
    EXPECT_LT(exitMs, 3000);
}

// With a webconfig.ini beside the library, Initialize(nullptr) takes that file's settings, and a
// later host record replaces them.
TEST(PollwickSettings, WebconfigBesideTheLibraryServesANullRecord) {
    CaptureServer server;
    testsupport::TempDir dir;
    // The library is copied into a fresh folder, so the only webconfig.ini beside it is the one
    // written here.
    const auto copy = dir / "libPollwick.so";
    std::filesystem::copy_file(PollwickLibrary::BuiltPath(), copy);
    // The file selects GET, its own url, game 42 and type 7.
    testsupport::WriteFile(
        dir / "webconfig.ini",
        "[PollwickReq]\nHostName=127.0.0.1\nPort=" + std::to_string(server.port()) +
            "\nUrl=/from-file.json\nMethod=GET\ngameID=42\ngameType=7\n");
    PollwickLibrary library(copy.string());
    ASSERT_TRUE(library.Initialize(nullptr));
    // The file's game and type hold whatever a report says.
    const ReportRequest fromFile = Report(1, "file");
    EXPECT_NE(library.SendRequest(&fromFile), 0);
    ASSERT_TRUE(server.WaitForRequests(1, kArrival));

    // A host record takes over, and with it each report's own game and type.
    const ReportServerInfo info = ServerAt(server.port());
    // A host record replaces the file's settings. Its method is "NULL", so the next request goes
    // by POST.
    ASSERT_TRUE(library.Initialize(&info));
    ReportRequest own = Report(2, "own");
    own.game_id = 5;
    own.c_type = 3;
    EXPECT_NE(library.SendRequest(&own), 0);
    ASSERT_TRUE(server.WaitForRequests(2, kArrival));
    library.Unitialize();

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target.substr(0, 21), "/from-file.json?uuid=");
    const Fields first = ReceivedQuery(requests[0]);
    // Game and type come from the file, padded: 42 gives "042" and 7 gives "007".
    EXPECT_EQ(QueryValue(first, "game_id"), "042");
    EXPECT_EQ(QueryValue(first, "c_type"), "007");
    EXPECT_EQ(requests[1].method, "POST");
    const Fields second = ReceivedQuery(requests[1]);
    // Under a host record, the report's own game 5 and type 3 are used.
    EXPECT_EQ(QueryValue(second, "game_id"), "005");
    EXPECT_EQ(QueryValue(second, "c_type"), "003");
}

// InitializeEx needs a file holding all six values; an absent or partial file leaves the library
// uninitialised.
TEST(PollwickSettings, InitializeExTakesACompleteFileOnly) {
    CaptureServer server;
    testsupport::TempDir dir;
    PollwickLibrary library;
    const std::string settings =
        "[PollwickReq]\nHostName=127.0.0.1\nPort=" + std::to_string(server.port()) +
        "\nUrl=/actionimp.json\nMethod=GET\ngameID=17\ngameType=001\n";
    // The partial file ends just before the gameType line.
    testsupport::WriteFile(dir / "incomplete.ini", settings.substr(0, settings.find("gameType")));
    EXPECT_FALSE(library.InitializeEx((dir / "absent.ini").c_str()));
    EXPECT_FALSE(library.InitializeEx((dir / "incomplete.ini").c_str()));
    const ReportRequest unsent = Report(1, "x");
    // Neither failed call initialised the library.
    EXPECT_EQ(library.SendRequest(&unsent), 0);

    testsupport::WriteFile(dir / "report.ini", settings);
    ASSERT_TRUE(library.InitializeEx((dir / "report.ini").c_str()));
    // An empty text is allowed; act 50540 is padded to "050540".
    const ReportRequest report = Report(50540, "");
    EXPECT_NE(library.SendRequest(&report), 0);
    ASSERT_TRUE(server.WaitForRequests(1, kArrival));
    library.Unitialize();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(QueryValue(ReceivedQuery(requests[0]), "act_id"), "050540");
}

// The four entry points of the report library, and the wait a host makes before shutting it down.
TEST(PollwickLibraryFile, ExportsExactlyTheFourEntryPointsAndTheWaitForSent) {
    // nm -D --defined-only lists the dynamic symbols the library defines, one per line, with the
    // name in the last space-separated column.
    const auto result =
        testsupport::RunCommand({"nm", "-D", "--defined-only", PollwickLibrary::BuiltPath()}, 30s);
    ASSERT_EQ(result.status, 0);
    std::set<std::string> names;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty()) {
            names.insert(line.substr(line.rfind(' ') + 1));
        }
    }
    // Any extra exported symbol, or a missing one, fails this comparison.
    EXPECT_EQ(names, (std::set<std::string>{"Initialize", "InitializeEx", "SendRequest",
                                            "Unitialize", "WaitForSent"}));
}
