// The network probe against real ICMP, inside network namespaces the tests make: loopback
// answers, an address behind a silent virtual link never does.
#include "http/TzkPing.h"

#include "NetworkNamespace.h"

#include <gtest/gtest.h>

#include <thread>

using TZK::NETWORK::TzkPing;
using namespace std::chrono_literals;

namespace {

// The body's checks become its exit status: 0 when all held, else the number of the first
// that failed.
int Checks(std::initializer_list<bool> checks) {
    int index = 1;
    for (bool check : checks) {
        if (!check) {
            return index;
        }
        ++index;
    }
    return 0;
}

int RunIsolated(const std::function<int()>& body) {
    return testsupport::RunInNetworkNamespace(
        {"link add quiet0 type veth peer name quiet1", "addr add 10.9.9.1/24 dev quiet0",
         "link set quiet0 up", "link set quiet1 up"},
        body);
}

} // namespace

#define EXPECT_ISOLATED(result)                                                                   \
    do {                                                                                          \
        const int status = (result);                                                              \
        if (status == testsupport::kNamespacesUnavailable) {                                      \
            GTEST_SKIP() << "network namespaces need root";                                       \
        }                                                                                         \
        EXPECT_EQ(status, 0) << "check number " << status << " failed";                           \
    } while (0)

TEST(TzkPing, LoopbackAnswersEveryRequest) {
    EXPECT_ISOLATED(RunIsolated([] {
        TzkPing probe;
        probe.SetReplyTimeout(2s);
        const bool answered = probe.PingFast("127.0.0.1");
        // Loopback answers within the same millisecond: such replies lower the minimum but are
        // left out of the average.
        return Checks({answered, probe.GetMinimum() < 1000, probe.GetMaximum() < 1000,
                       probe.GetRoundTrips().size() <= TzkPing::kRequests});
    }));
}

TEST(TzkPing, SilentHostTimesOutAndKeepsTheResetFigures) {
    EXPECT_ISOLATED(RunIsolated([] {
        TzkPing probe;
        probe.SetReplyTimeout(100ms);
        probe.Reset();
        const bool answered = probe.PingFast("10.9.9.2");
        return Checks({!answered, probe.GetMinimum() == 1000, probe.GetMaximum() == 0,
                       probe.GetAverage() == 0});
    }));
}

TEST(TzkPing, LaterDestinationsStayInTheFirstFamily) {
    EXPECT_ISOLATED(RunIsolated([] {
        TzkPing probe;
        probe.SetReplyTimeout(2s);
        const bool v4 = probe.PingFast("127.0.0.1");
        const bool v6 = probe.PingFast("::1");
        TzkPing fresh;
        fresh.SetReplyTimeout(2s);
        const bool v6First = fresh.PingFast("::1");
        return Checks({v4, !v6, v6First});
    }));
}

TEST(TzkPing, CancelEndsAWaitingProbeAtOnce) {
    EXPECT_ISOLATED(RunIsolated([] {
        TzkPing probe;  // replies awaited the full 6 s each
        std::thread canceller([&probe] {
            std::this_thread::sleep_for(100ms);
            probe.Cancel();
        });
        const auto start = std::chrono::steady_clock::now();
        const bool answered = probe.PingFast("10.9.9.2");
        const auto took = std::chrono::steady_clock::now() - start;
        canceller.join();
        const bool later = probe.PingFast("127.0.0.1");
        return Checks({!answered, took < 3s, !later});
    }));
}
