/*
 * Checks the upload limit control against scripted probes, each an answered ping with its average
 * round trip in milliseconds or a failed one, sent with a ceiling in KiB. Each decision either
 * applies a limit or applies nothing. Read from the expectations, a fresh control starts from a
 * base of 153600. An answer below 40 ms raises the target by a tenth, one above 100 ms lowers it
 * by a tenth, and the ceiling times 1024 caps every applied limit.
 */
#include "session/TzkUploadLimitControl.h"

#include <gtest/gtest.h>

#include <vector>

using TZK::CPEER::TzkUploadLimitControl;

namespace {

struct Probe {
    bool answered;
    uint32_t averageMs;
};

// One scenario, run on a single fresh control in order; applied[i] is the expected outcome of
// probes[i].
struct Case {
    const char* name;
    uint32_t ceilingKb;
    std::vector<Probe> probes;
    std::vector<int64_t> applied;  // -1: nothing applied for that probe
};

} // namespace

TEST(TzkUploadLimitControl, FollowsRoundTripsFailuresAndCeiling) {
    // Worked numbers: 30 ms lifts 153600 by a tenth to 168960 and again to 185856, and 150 ms
    // lowers it to 138240. Failures give 76800 twice and 15360 on the third. A 100 KiB ceiling
    // caps at 102400 and a 5 KiB one at 5120.
    const std::vector<Case> cases = {
        {"fast network from the start", 500, {{true, 30}}, {168960}},
        {"fast network twice", 500, {{true, 30}, {true, 30}}, {168960, 185856}},
        {"slow network", 500, {{true, 150}}, {138240}},
        {"middle band", 500, {{true, 41}, {true, 99}}, {153600, 153600}},
        {"band edges 40 and 100 take the middle band", 500, {{true, 40}, {true, 100}},
         {153600, 153600}},
        {"same tick or 1 ms changes nothing", 500, {{true, 0}, {true, 1}}, {-1, -1}},
        {"three failures in a row", 500, {{false, 0}, {false, 0}, {false, 0}},
         {76800, 76800, 15360}},
        {"a success resets the failure count", 500,
         {{false, 0}, {false, 0}, {true, 150}, {false, 0}}, {76800, 76800, 138240, 76800}},
        {"ceiling of 100 KiB caps every limit", 100, {{true, 30}, {true, 150}, {false, 0}},
         {102400, 102400, 76800}},
        {"ceiling below the lowest limit", 5, {{false, 0}, {false, 0}, {false, 0}},
         {5120, 5120, 5120}},
        {"ceiling 0 applies nothing", 0, {{true, 30}, {false, 0}}, {-1, -1}},
    };
    for (const Case& c : cases) {
        TzkUploadLimitControl control;
        // The sizes must match, since the loop indexes applied with the probe index.
        ASSERT_EQ(c.probes.size(), c.applied.size()) << c.name;
        for (size_t i = 0; i < c.probes.size(); ++i) {
            const auto decision = c.probes[i].answered
                                      ? control.OnPingSucceeded(c.probes[i].averageMs, c.ceilingKb)
                                      : control.OnPingFailed(c.ceilingKb);
            // nLimit cannot hold -1, so both sides are widened to int64_t and -1 marks a decision
            // that applies nothing.
            const int64_t applied = decision.bApply ? int64_t{decision.nLimit} : int64_t{-1};
            EXPECT_EQ(applied, c.applied[i]) << c.name << ", probe " << i;
        }
    }
}

TEST(TzkUploadLimitControl, TargetStartsFromItsBaseAndNeverPassesTheCeiling) {
    TzkUploadLimitControl control;
    control.OnPingSucceeded(30, 500);
    EXPECT_EQ(control.GetTarget(), 168960u);

    // A long run of good probes used to grow the target without bound.
    for (int i = 0; i < 1000; ++i) {
        const auto decision = control.OnPingSucceeded(2, 500);
        ASSERT_TRUE(decision.bApply);
        ASSERT_LE(decision.nLimit, 512000u);
    }
    // The target grows by a tenth per probe until it meets 500 × 1024 = 512000, then stays there.
    EXPECT_EQ(control.GetTarget(), 512000u);

    TzkUploadLimitControl from200000(200000);
    // A base of 200000 plus a tenth gives 220000, still below the 512000 ceiling.
    EXPECT_EQ(from200000.OnPingSucceeded(30, 500).nLimit, 220000u);
    EXPECT_EQ(from200000.GetTarget(), 220000u);
}

TEST(TzkUploadLimitControl, HugeCeilingDoesNotOverflow) {
    TzkUploadLimitControl control;
    for (int i = 0; i < 400; ++i) {
        control.OnPingSucceeded(2, 0xFFFFFFFFu);
    }
    // 0xFFFFFFFF KiB times 1024 does not fit in 32 bits, and the target is expected to stop at the
    // largest uint32_t value rather than wrap.
    EXPECT_EQ(control.GetTarget(), 0xFFFFFFFFu);
    const auto decision = control.OnPingSucceeded(2, 0xFFFFFFFFu);
    EXPECT_TRUE(decision.bApply);
    EXPECT_EQ(decision.nLimit, 0xFFFFFFFFu);
}
