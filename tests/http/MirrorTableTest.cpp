#include "http/TzkMirrorTable.h"

#include <gtest/gtest.h>

#include <map>
#include <queue>
#include <string>
#include <vector>

using TZK::NETWORK::TzkMirrorTable;

namespace {

const std::string kA = "http://10.0.0.1/pkg/f.bin";
const std::string kB = "http://10.0.0.2:8080/pkg/f.bin";
const std::string kC = "http://10.0.0.3/pkg/f.bin";

struct TableFixture {
    TableFixture() {
        table.SetClock([this] { return now; });
    }
    // Gives a mirror a measured rate (bytes per second) from one finished request.
    void Measure(const std::string& url, uint64_t bytesPerSecond) {
        ASSERT_EQ(table.Begin({url}, ""), 0);
        table.Finish(url, bytesPerSecond, 1000, true);
    }
    TzkMirrorTable table;
    uint64_t now = 1000000;
};

} // namespace

TEST(MirrorTable, ChoosesTheMirrorWithTheFewestRequestsThenTheHeldConnectionThenTheFastest) {
    TableFixture f;
    f.Measure(kA, 1000);
    f.Measure(kB, 5000);
    // Untried mirrors come first, then the faster measured one.
    EXPECT_EQ(f.table.Begin({kA, kB, kC}, ""), 2);
    EXPECT_EQ(f.table.Begin({kA, kB}, ""), 1);
    // Now B and C carry one request each: A has the fewest.
    EXPECT_EQ(f.table.Begin({kA, kB, kC}, ""), 0);
    EXPECT_EQ(f.table.GetActiveCount(kA), 1u);
    // One each: the mirror of the worker's connection wins over the faster one.
    EXPECT_EQ(f.table.Begin({kB, kA}, "http://10.0.0.1/other.bin"), 1);
    f.table.Finish(kA, 0, 10, false);
    f.table.Finish(kA, 0, 10, false);
    EXPECT_EQ(f.table.GetActiveCount(kA), 0u);
    EXPECT_EQ(f.table.GetBestRateExcept(kB), 1000u) << "C was never measured";
}

TEST(MirrorTable, SilentMirrorIsLeftAloneForItsQuietPeriodUnlessEveryMirrorIsSilent) {
    TableFixture f;
    f.table.MarkSilent(kA, "10.0.0.1");
    std::string address;
    ASSERT_TRUE(f.table.IsSilent("http://10.0.0.1/other/file.bin", address));
    EXPECT_EQ(address, "10.0.0.1");
    EXPECT_EQ(f.table.Begin({kA, kB}, kA), 1);
    EXPECT_EQ(f.table.Begin({kA}, ""), 0) << "the only mirror is asked even when silent";
    f.now += TzkMirrorTable::kQuietPeriodMs;
    EXPECT_FALSE(f.table.IsSilent(kA, address));
}

// Workers that take the next request as soon as they are free, over mirrors whose requests take
// different times: each mirror's share of the pieces follows its speed.
TEST(MirrorTable, SharesFollowTheMirrorsRates) {
    struct Case {
        uint64_t msA;
        uint64_t msB;
        double shareA;
    };
    for (const Case& c : {Case{100, 100, 0.5}, Case{50, 150, 0.75}, Case{20, 2000, 0.99}}) {
        TableFixture f;
        struct Running {
            uint64_t end;
            int worker;
            std::string url;
            bool operator>(const Running& other) const { return end > other.end; }
        };
        std::priority_queue<Running, std::vector<Running>, std::greater<>> running;
        std::vector<std::string> last(4);
        std::map<std::string, int> served;
        const auto start = [&](int worker) {
            const std::string url = std::vector<std::string>{kA, kB}[size_t(
                f.table.Begin({kA, kB}, last[size_t(worker)]))];
            running.push({f.now + (url == kA ? c.msA : c.msB), worker, url});
        };
        for (int worker = 0; worker < 4; ++worker) {
            start(worker);
        }
        for (int n = 0; n < 400; ++n) {
            const Running done = running.top();
            running.pop();
            f.now = done.end;
            f.table.Finish(done.url, 1 << 20, done.url == kA ? c.msA : c.msB, true);
            ++served[done.url];
            last[size_t(done.worker)] = done.url;
            start(done.worker);
        }
        EXPECT_NEAR(double(served[kA]) / 400, c.shareA, 0.06)
            << "requests of " << c.msA << " and " << c.msB << " ms";
    }
}
