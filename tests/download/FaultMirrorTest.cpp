// The fault mirror itself, checked with curl: a real client must see exactly the faults a test
// asked for, and nothing else.
#include "FaultMirror.h"

#include "ChildProcess.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace std::chrono_literals;
using Fault = FaultMirror::Fault;

namespace {

class FaultMirrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "root" / "files");
        WriteFile(dir / "root" / "files" / "data.bin", content);
    }

    struct Fetched {
        int curlStatus;
        std::string httpCode;
        std::string body;
    };

    // curl's exit status, the HTTP status it saw and the body it kept.
    Fetched Fetch(const std::string& range, const std::string& path = "/files/data.bin",
                  const std::vector<std::string>& extra = {}) {
        const std::string out = (dir / "body").string();
        // Removed first so that a fetch which writes no body (a Silent or stalled answer) reads
        // back as empty rather than as the previous fetch's file.
        std::filesystem::remove(out);
        // -w prints the HTTP status curl saw on standard output, which comes back as the result's
        // output; it is "000" when no header arrived.
        std::vector<std::string> argv = {"curl", "-s", "-o", out, "-w", "%{http_code}"};
        if (!range.empty()) {
            argv.insert(argv.end(), {"-r", range});
        }
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(mirror.baseUrl() + path);
        const CommandResult result = RunCommand(argv, 20s);
        return {result.status, result.output,
                std::filesystem::exists(out) ? ReadFile(out) : std::string()};
    }

    // Flips every bit of each byte, as the WrongBytes fault does: 0x0F becomes 0xF0, and applying
    // it twice gives the bytes back.
    static std::string Inverted(std::string bytes) {
        for (char& c : bytes) {
            c = static_cast<char>(~c);
        }
        return bytes;
    }

    TempDir dir{"quarrow-fault-mirror"};
    const std::string content = RandomBytes(300000, 3);
    FaultMirror mirror{dir / "root", "127.0.0.2"};
};

} // namespace

TEST_F(FaultMirrorTest, ServesWholeFilesAndRangesAndRecordsEveryRequest) {
    const Fetched whole = Fetch("");
    EXPECT_EQ(whole.httpCode, "200");
    EXPECT_EQ(whole.body, content);
    const Fetched middle = Fetch("1000-1999");
    EXPECT_EQ(middle.httpCode, "206");
    EXPECT_EQ(middle.body, content.substr(1000, 1000));
    const Fetched openEnd = Fetch("299990-");
    EXPECT_EQ(openEnd.httpCode, "206");
    EXPECT_EQ(openEnd.body, content.substr(299990));
    // 300000 is one past the last byte (299999), so the range cannot be satisfied.
    EXPECT_EQ(Fetch("300000-").httpCode, "416");
    EXPECT_EQ(Fetch("", "/files/missing.bin").httpCode, "404");
    // --path-as-is keeps curl from collapsing the "..", so the mirror itself must refuse a path
    // that climbs out of its root; refused requests are still logged, which is why six are
    // counted.
    EXPECT_EQ(Fetch("", "/files/../../etc/passwd", {"--path-as-is"}).httpCode, "404");

    const auto requests = mirror.requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_FALSE(requests[0].hasRange);
    EXPECT_TRUE(requests[1].hasRange);
    EXPECT_EQ(requests[1].from, 1000u);
    EXPECT_EQ(requests[1].to, 1999u);
    EXPECT_EQ(requests[2].from, 299990u);
    EXPECT_FALSE(requests[2].to.has_value());
    EXPECT_EQ(requests[4].path, "/files/missing.bin");
    for (const auto& request : requests) {
        EXPECT_FALSE(request.spoilt);
    }
}

TEST_F(FaultMirrorTest, WrongBytesInvertOnlyTheCoveredRangeAndOnlyAsOftenAsAsked) {
    mirror.AddFault({"/files/data.bin", Fault::WrongBytes, 100, 200, 1});
    // The request starts at 150, inside [100, 200): bytes 150 to 199 (50 bytes) come inverted and
    // 200 to 299 (100 bytes) come clean; times = 1 leaves the repeat untouched.
    const Fetched spoilt = Fetch("150-299");
    EXPECT_EQ(spoilt.body.substr(0, 50), Inverted(content.substr(150, 50)));
    EXPECT_EQ(spoilt.body.substr(50), content.substr(200, 100));
    EXPECT_EQ(Fetch("150-299").body, content.substr(150, 150));
    const auto requests = mirror.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].spoilt);
    EXPECT_FALSE(requests[1].spoilt);
}

// A whole-file request begins before the fault: clients that read only the start of the
// answer must not meet it.
TEST_F(FaultMirrorTest, ARequestBeginningOutsideTheFaultIsServedCleanly) {
    mirror.AddFault({"/files/data.bin", Fault::WrongBytes, 100, 200});
    // What decides is where the request starts: 200 is the excluded end, 99 lies before from
    // although the answer covers 100 to 199, and a whole-file request starts at 0; only 100-100
    // starts inside.
    EXPECT_EQ(Fetch("200-299").body, content.substr(200, 100));
    EXPECT_EQ(Fetch("99-299").body, content.substr(99, 201));
    EXPECT_EQ(Fetch("").body, content);
    EXPECT_EQ(Fetch("100-100").body, Inverted(content.substr(100, 1)));
}

TEST_F(FaultMirrorTest, NotFoundAnswers404ForTheWholeFile) {
    mirror.AddFault({"/files/data.bin", Fault::NotFound});
    EXPECT_EQ(Fetch("5000-5999").httpCode, "404");
    EXPECT_EQ(Fetch("").httpCode, "404");
}

TEST_F(FaultMirrorTest, CutBodyEndsTheConnectionHalfwayThroughTheCoveredPart) {
    // The covered part of a whole-file answer is bytes 0 to 99999, so the cut comes after 50000
    // bytes; curl's status 18 means a partial file.
    mirror.AddFault({"/files/data.bin", Fault::CutBody, 0, 100000, 1});
    const Fetched cut = Fetch("");
    EXPECT_EQ(cut.curlStatus, 18); // partial file
    EXPECT_EQ(cut.body, content.substr(0, 50000));
    EXPECT_EQ(Fetch("").body, content);
}

TEST_F(FaultMirrorTest, StallSendsTheHeaderAndThenNothing) {
    mirror.AddFault({"/files/data.bin", Fault::Stall, 0, 100000, 1});
    // The header arrives, so curl reports 206, but no body byte follows before --max-time gives
    // up.
    const Fetched stalled = Fetch("0-999", "/files/data.bin", {"--max-time", "1"});
    EXPECT_EQ(stalled.curlStatus, 28); // timed out
    EXPECT_EQ(stalled.httpCode, "206");
    EXPECT_EQ(stalled.body, "");
    EXPECT_EQ(Fetch("0-999").body, content.substr(0, 1000));
}

TEST_F(FaultMirrorTest, SilentReadsTheRequestAndSendsNothing) {
    mirror.AddFault({"/files/data.bin", Fault::Silent, 0, UINT64_MAX, 1});
    const Fetched silent = Fetch("0-999", "/files/data.bin", {"--max-time", "1"});
    EXPECT_EQ(silent.curlStatus, 28); // timed out
    EXPECT_EQ(silent.httpCode, "000");
    EXPECT_EQ(mirror.requests().size(), 1u);
    EXPECT_EQ(Fetch("0-999").body, content.substr(0, 1000));
}

TEST_F(FaultMirrorTest, WholeFileAnswersARangeRequestWith200) {
    mirror.AddFault({"/files/data.bin", Fault::WholeFile, 0, UINT64_MAX, 1});
    const Fetched whole = Fetch("70000-70999");
    EXPECT_EQ(whole.httpCode, "200");
    EXPECT_EQ(whole.body, content);
    EXPECT_EQ(Fetch("70000-70999").body, content.substr(70000, 1000));
}

TEST_F(FaultMirrorTest, StopsWhileAClientStillWaitsOnAStalledAnswer) {
    auto stalled = std::make_unique<FaultMirror>(dir / "root");
    stalled->AddFault({"/files/data.bin", Fault::Stall});
    ChildProcess client({"curl", "-s", "-o", "/dev/null", stalled->baseUrl() + "/files/data.bin"});
    // Waiting until the request is logged makes sure the mirror is destroyed while it holds the
    // stalled connection, not before curl connects.
    ASSERT_TRUE(WaitFor([&] { return !stalled->requests().empty(); }, 10s));
    stalled.reset();
    EXPECT_TRUE(client.wait(5s).has_value());
}
