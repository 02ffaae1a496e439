/*
 * Tests CDownFile against a real nginx instance serving a random file, and against a scripted
 * server that replays fixed answers. Every test follows the same order of calls: Open, FileSeek,
 * ReadFile, one or more ReadData, then Close. Each test then checks the bytes returned, the
 * GetLastError code, and either the nginx access log or the requests the scripted server recorded.
 * The nginx suite builds one temp directory, one content string and one server for all of its
 * tests, held in static members, so log lines from earlier tests stay in the shared log. Address
 * weights read through GetSocket show how each answer feeds back into address choice.
 */
#include "http/CDownFile.h"

#include "NginxServer.h"
#include "ScriptedHttpServer.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

using testsupport::ReadFile;
using testsupport::ScriptedHttpServer;
using testsupport::TempDir;
using testsupport::WaitFor;
using testsupport::WriteFile;
using TZK::NETWORK::CDownFile;
using TZK::NETWORK::HttpAddressEntry;

// Not a whole number of MiB, so the tail range in FetchesExactByteRanges runs from 5 MiB + 123 to
// the end: kFileSize - 5 MiB - 123 = 1 MiB + 654 bytes.
constexpr size_t kFileSize = 6 * 1024 * 1024 + 777;

// requested means both FileSeek and ReadFile succeeded, and read means both ReadData calls
// succeeded. lastError is the code after the last step that ran, and data holds only the bytes
// actually delivered.
struct Fetched {
    bool requested = false;
    bool read = false;
    int lastError = 0;
    std::string data;
};

// One request as a worker makes it: open, seek, request, read in two parts.
Fetched Fetch(CDownFile& file, const std::string& url, int64_t offset, int32_t length,
              bool close = true) {
    Fetched result;
    file.Open(url.c_str());
    int32_t requested = 0;
    // The && short-circuits, so ReadFile is never sent when the seek is refused; lastError then
    // carries the seek's code.
    result.requested = file.FileSeek(offset) && file.ReadFile(length, requested);
    result.lastError = file.GetLastError();
    if (result.requested) {
        result.data.resize(static_cast<size_t>(length));
        // Reads in two unequal parts to check that ReadData continues where the previous call
        // stopped. For 1 MiB this is 349525 bytes, then 699051.
        const int32_t first = length / 3;
        int32_t count = 0;
        result.read = file.ReadData(&result.data[0], first, count);
        int32_t rest = 0;
        // The second part is read only if the first succeeded; otherwise rest stays 0.
        result.read = result.read && file.ReadData(&result.data[first], length - first, rest);
        // Shrinks to what actually arrived, so a body cut short yields only its delivered prefix,
        // for example 300 of 1000 bytes.
        result.data.resize(static_cast<size_t>(count) + static_cast<size_t>(rest));
        result.lastError = file.GetLastError();
    }
    // With close false the file stays open, so the next Fetch on the same object can reuse the
    // connection.
    if (close) {
        file.Close();
    }
    return result;
}

class DownFileNginxTest : public testing::Test {
protected:
    // The same content is written under www and under www/norange, so both locations serve
    // identical bytes and differ only in nginx's range handling.
    static void SetUpTestSuite() {
        s_dir = new TempDir("quarrow-http");
        s_content = testsupport::RandomBytes(kFileSize, 11);
        std::filesystem::create_directories(s_dir->path() / "www" / "norange");
        WriteFile(s_dir->path() / "www" / "data.bin", s_content);
        WriteFile(s_dir->path() / "www" / "norange" / "data.bin", s_content);
        testsupport::NginxServer::Options options;
        options.root = s_dir->path() / "www";
        // Each log line holds the connection serial, the request count on that connection, the
        // status, the Range header and the URI; LogLines and KeptConnectionCarriesTheNextRange
        // parse these fields.
        options.extraHttpConfig =
            "log_format ranges '$connection $connection_requests $status \"$http_range\" "
            "$request_uri';";
        // /old/ redirects to the same file at the root, /loop/ redirects back to itself without
        // end, and /norange/ makes nginx ignore Range and answer with the whole file.
        options.extraServerConfig = "access_log " + (s_dir->path() / "ranges.log").string() +
                                    " ranges;\n"
                                    "location /old/ { rewrite ^/old/(.*)$ /$1 redirect; }\n"
                                    "location /loop/ { rewrite ^ /loop/again redirect; }\n"
                                    "location /norange/ { max_ranges 0; }\n";
        s_nginx = new testsupport::NginxServer(options);
    }

    static void TearDownTestSuite() {
        // The server is stopped first, while its root and log directory still exist.
        delete s_nginx;
        delete s_dir;
    }

    static std::string Url(const std::string& path) { return s_nginx->baseUrl() + path; }

    // The access log lines ("connection requests status range uri") once n of them exist.
    static std::vector<std::string> LogLines(size_t n) {
        std::vector<std::string> lines;
        // Polls for up to 5 seconds, re-reading the whole log each time, because the log line may
        // appear after the response has been read. The result can hold more than n lines.
        WaitFor(
            [&] {
                lines.clear();
                std::istringstream log(ReadFile(s_dir->path() / "ranges.log"));
                for (std::string line; std::getline(log, line);) {
                    lines.push_back(line);
                }
                return lines.size() >= n;
            },
            std::chrono::seconds(5));
        return lines;
    }

    static TempDir* s_dir;
    static testsupport::NginxServer* s_nginx;
    static std::string s_content;
};

TempDir* DownFileNginxTest::s_dir = nullptr;
testsupport::NginxServer* DownFileNginxTest::s_nginx = nullptr;
std::string DownFileNginxTest::s_content;

// One CDownFile object is reopened for each range. Each range expects code 21 and exactly the
// matching slice of s_content.
TEST_F(DownFileNginxTest, FetchesExactByteRanges) {
    struct Range {
        int64_t offset;
        int32_t length;
        int code;
    };
    const int32_t mib = 1024 * 1024;
    CDownFile file;
    for (const Range& range :
         {Range{0, mib, 21}, Range{mib, mib, 21},
          Range{5 * mib + 123, static_cast<int32_t>(kFileSize) - 5 * mib - 123, 21},
          Range{static_cast<int64_t>(kFileSize) - 1, 1, 21}}) {
        const Fetched fetched = Fetch(file, Url("/data.bin"), range.offset, range.length);
        ASSERT_TRUE(fetched.requested) << range.offset;
        EXPECT_TRUE(fetched.read) << range.offset;
        EXPECT_EQ(range.code, fetched.lastError) << range.offset;
        EXPECT_TRUE(fetched.data == s_content.substr(static_cast<size_t>(range.offset),
                                                     static_cast<size_t>(range.length)))
            << "bytes differ at offset " << range.offset;
    }
    const std::vector<std::string> log = LogLines(4);
    ASSERT_GE(log.size(), 4u);
    // The end byte is offset + length - 1, so offset 0 with 1 MiB must send bytes=0-1048575 and
    // receive a 206.
    EXPECT_NE(std::string::npos, log[0].find(" 206 \"bytes=0-1048575\""))
        << "offset 0 asks for its range too, not the whole file";
    EXPECT_NE(std::string::npos, log[1].find(" 206 \"bytes=1048576-2097151\""));
}

// The first Fetch leaves the file open, so the second Open should reuse the connection. The last
// two log lines must then share a connection serial, with the request count rising by one.
TEST_F(DownFileNginxTest, KeptConnectionCarriesTheNextRange) {
    CDownFile file;
    const Fetched first = Fetch(file, Url("/data.bin"), 100, 1000, false);
    const Fetched second = Fetch(file, Url("/data.bin"), 5000, 2000, true);
    ASSERT_TRUE(first.read && second.read);
    EXPECT_EQ(s_content.substr(5000, 2000), second.data);
    const std::vector<std::string> log = LogLines(2);
    ASSERT_GE(log.size(), 2u);
    std::istringstream a(log[log.size() - 2]);
    std::istringstream b(log.back());
    std::string connectionA, connectionB;
    int requestsA = 0, requestsB = 0;
    a >> connectionA >> requestsA;
    b >> connectionB >> requestsB;
    EXPECT_EQ(connectionA, connectionB);
    EXPECT_EQ(requestsA + 1, requestsB);
}

// nginx rewrites /old/data.bin to /data.bin; the data must come from the target while GetUrl still
// returns the URL given to Open.
TEST_F(DownFileNginxTest, FollowsARedirectAndKeepsItsOwnUrl) {
    CDownFile file;
    const std::string url = Url("/old/data.bin");
    file.Open(url.c_str());
    int32_t length = 0;
    ASSERT_TRUE(file.FileSeek(4096) && file.ReadFile(4096, length));
    EXPECT_EQ(21, file.GetLastError());
    std::string data(4096, '\0');
    int32_t count = 0;
    ASSERT_TRUE(file.ReadData(&data[0], 4096, count));
    EXPECT_EQ(s_content.substr(4096, 4096), data);
    EXPECT_EQ(url, file.GetUrl());
    file.Close();
}

// /loop/ keeps redirecting to itself; the request must fail with code 30 rather than follow it
// forever.
TEST_F(DownFileNginxTest, EndsARedirectLoop) {
    CDownFile file;
    const Fetched fetched = Fetch(file, Url("/loop/x"), 10, 10);
    EXPECT_FALSE(fetched.requested);
    EXPECT_EQ(30, fetched.lastError);
}

// A 404 marks the current address kExcluded. The entry is read again after Close to confirm that
// the reset does not restore its weight.
TEST_F(DownFileNginxTest, NotFoundExcludesTheAddress) {
    CDownFile file;
    const std::string url = Url("/missing.bin");
    file.Open(url.c_str());
    int32_t length = 0;
    EXPECT_FALSE(file.FileSeek(10) && file.ReadFile(100, length));
    EXPECT_EQ(23, file.GetLastError());
    const HttpAddressEntry* address = file.GetSocket()->GetCurrentAddress();
    ASSERT_NE(nullptr, address);
    file.Close();
    EXPECT_EQ(HttpAddressEntry::kExcluded, address->weight) << "stays excluded after the reset";
}

// While in use the address weight is kHandedOut; Close replaces it with a value derived from the
// measured transfer, which is at least kMinimum.
TEST_F(DownFileNginxTest, MeasuredSpeedBecomesTheWeight) {
    CDownFile file;
    const Fetched fetched = Fetch(file, Url("/data.bin"), 1, 2 * 1024 * 1024, false);
    ASSERT_TRUE(fetched.read);
    const HttpAddressEntry* address = file.GetSocket()->GetCurrentAddress();
    ASSERT_NE(nullptr, address);
    EXPECT_EQ(HttpAddressEntry::kHandedOut, address->weight);
    file.Close();
    EXPECT_GE(address->weight, HttpAddressEntry::kMinimum);
    EXPECT_NE(HttpAddressEntry::kHandedOut, address->weight);
}

// With ranges disabled nginx answers 200 with the whole file. At offset 1000 that body is refused
// with 29, while at offset 0 the first 500 bytes of the body are the wanted range and are
// accepted.
TEST_F(DownFileNginxTest, WholeResourceAnswerIsNeverTakenAsTheRange) {
    CDownFile file;
    const Fetched ranged = Fetch(file, Url("/norange/data.bin"), 1000, 500);
    EXPECT_FALSE(ranged.requested);
    EXPECT_EQ(29, ranged.lastError);
    const Fetched fromStart = Fetch(file, Url("/norange/data.bin"), 0, 500);
    ASSERT_TRUE(fromStart.read);
    EXPECT_EQ(s_content.substr(0, 500), fromStart.data);
}

TEST(DownFileScripted, BodyCutShortGives28) {
    // The bool after each answer says whether the server keeps the connection open afterwards.
    // Here it closes after sending only 300 of the 1000 promised bytes.
    ScriptedHttpServer server({{"HTTP/1.1 206 Partial Content\r\n"
                                "Content-Range: bytes 100-1099/5000\r\n"
                                "Content-Length: 1000\r\n\r\n" +
                                    std::string(300, 'x'),
                                false}});
    CDownFile file;
    const Fetched fetched = Fetch(file, server.url("/f.bin"), 100, 1000);
    EXPECT_TRUE(fetched.requested);
    EXPECT_FALSE(fetched.read);
    EXPECT_EQ(28, fetched.lastError);
    EXPECT_EQ(std::string(300, 'x'), fetched.data);
}

TEST(DownFileScripted, StalledBodyEndsAtTheReceiveTimeout) {
    // The server sends 10 body bytes and then stays silent on an open connection. With a 200 ms
    // receive timeout, ReadData must give up well within 5 seconds, report 28 and count the 10
    // bytes it got.
    ScriptedHttpServer server({{"HTTP/1.1 206 Partial Content\r\n"
                                "Content-Range: bytes 100-1099/5000\r\n"
                                "Content-Length: 1000\r\n\r\n0123456789",
                                true}});
    CDownFile file;
    file.Open(server.url("/f.bin").c_str());
    file.GetSocket()->SetReceiveTimeout(200);
    int32_t length = 0;
    ASSERT_TRUE(file.FileSeek(100) && file.ReadFile(1000, length));
    std::string data(1000, '\0');
    int32_t count = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.ReadData(&data[0], 1000, count));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(28, file.GetLastError());
    EXPECT_EQ(10, count);
    file.Close();
}

// After CloseKeepingConnection the next request goes to the silent kept connection. The 100 ms
// header timeout must lead to a fresh connection instead of failing the mirror, and the server
// records only two requests because the one sent on the silent connection is never read.
TEST(DownFileScripted, KeptConnectionThatFellSilentIsReplacedBeforeTheMirrorCountsAsSilent) {
    // The first answer keeps its connection, which then never answers again; a fresh
    // connection is served at once.
    ScriptedHttpServer server({{"HTTP/1.1 206 Partial Content\r\n"
                                "Content-Range: bytes 10-14/100\r\n"
                                "Content-Length: 5\r\n\r\nhello",
                                true},
                               {"HTTP/1.1 206 Partial Content\r\n"
                                "Content-Range: bytes 20-24/100\r\n"
                                "Content-Length: 5\r\n\r\nworld",
                                false}});
    CDownFile file;
    ASSERT_EQ("hello", Fetch(file, server.url("/f.bin"), 10, 5, false).data);
    file.CloseKeepingConnection();
    file.GetSocket()->SetHeaderTimeout(100);
    const Fetched second = Fetch(file, server.url("/f.bin"), 20, 5);
    ASSERT_TRUE(second.read) << "error " << second.lastError;
    EXPECT_EQ("world", second.data);
    EXPECT_EQ(2u, server.requests().size()) << "the silent connection's request went unread";
}

TEST(DownFileScripted, AnswersWithoutAUsableStatus) {
    struct Case {
        const char* answer;
        int code;
    };
    // Each answer replays once to a request for bytes 50-59: a 200 with a body, a 500, a 401, a
    // 206 for the wrong range, a chunked 206 and non-HTTP text. Each must be refused with its
    // listed code.
    for (const Case& c : {
             Case{"HTTP/1.1 200\r\nContent-Length: 5\r\n\r\nhello", 30},
             Case{"HTTP/1.1 500 Oops\r\nContent-Location: /x\r\n\r\n", 30},
             Case{"HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n", 22},
             Case{"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-9/100\r\n"
                  "Content-Length: 10\r\n\r\n0123456789",
                  29},
             Case{"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 50-59/100\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n",
                  29},
             Case{"garbage", 26},
         }) {
        ScriptedHttpServer server({{c.answer, false}});
        CDownFile file;
        const Fetched fetched = Fetch(file, server.url("/f.bin"), 50, 10);
        EXPECT_FALSE(fetched.requested) << c.answer;
        EXPECT_EQ(c.code, fetched.lastError) << c.answer;
    }
}

TEST(DownFileScripted, RelativeRedirectRepeatsTheRangeAtTheNewPath) {
    // The Location is relative, so the second request must go to /b.bin on the same server and
    // repeat Range: bytes=50-59.
    ScriptedHttpServer server({{"HTTP/1.1 302 Found\r\nLocation: /b.bin\r\n"
                                "Content-Length: 0\r\n\r\n",
                                false},
                               {"HTTP/1.1 206 Partial Content\r\n"
                                "Content-Range: bytes 50-59/100\r\n"
                                "Content-Length: 10\r\n\r\n0123456789",
                                false}});
    CDownFile file;
    const Fetched fetched = Fetch(file, server.url("/a.bin"), 50, 10);
    ASSERT_TRUE(fetched.read);
    EXPECT_EQ("0123456789", fetched.data);
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(0u, requests[1].find("GET /b.bin HTTP/1.1\r\n"));
    EXPECT_NE(std::string::npos, requests[1].find("\r\nRange: bytes=50-59\r\n"));
}

TEST(DownFileArguments, RefusedRequests) {
    struct Case {
        const char* url;
        int64_t offset;
        int32_t length;
        int code;
    };
    // These cover a URL without a path, an upper-case scheme, a negative offset, a negative
    // length, and an offset whose end would pass INT64_MAX.
    for (const Case& c : {Case{"http://127.0.0.1:1", 0, 10, 25},   // no path
                          Case{"HTTP://127.0.0.1:1/x", 0, 10, 25}, // capital scheme stays
                          Case{"http://127.0.0.1:1/x", -1, 10, 6}, // negative offset
                          Case{"http://127.0.0.1:1/x", 0, -1, 1},  // negative length
                          Case{"http://127.0.0.1:1/x", INT64_MAX, 2, 13}}) {
        CDownFile file;
        const Fetched fetched = Fetch(file, c.url, c.offset, c.length);
        EXPECT_FALSE(fetched.requested) << c.url;
        EXPECT_EQ(c.code, fetched.lastError) << c.url << " " << c.offset << " " << c.length;
    }
    // ReadFile on a CDownFile that was never opened must fail with 4.
    CDownFile closed;
    int32_t length = 0;
    EXPECT_FALSE(closed.ReadFile(10, length));
    EXPECT_EQ(4, closed.GetLastError());
}

} // namespace
