/*
 * Checks the timer queue on its own, without a display. Set(window, id, period, now) arms a timer
 * due at now + period, and setting the same window and id again replaces it. NextDue gives the
 * earliest due time. PopDue(now) hands back one due timer per call and re-arms it from now. Kill,
 * KillAll and Exists manage the set by window and id.
 */
#include "ui/platform/TimerSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using BrimbleUI::ws::TimerSet;

// Calls PopDue until nothing is due at this now, keeping ids in the order returned. The loop ends
// because each popped timer is re-armed at now + period, which is later than now.
std::vector<uintptr_t> Drain(TimerSet& timers, uint64_t now) {
    std::vector<uintptr_t> fired;
    while (const auto t = timers.PopDue(now)) {
        fired.push_back(t->id);
    }
    return fired;
}

TEST(TimerSet, FiresEarliestDueFirstAndTiesInSettingOrder) {
    TimerSet timers;
    timers.Set(1, 30, 30, 0);
    timers.Set(1, 10, 10, 0);
    timers.Set(2, 20, 20, 0);
    // Ids 20 and 21 share period 20 and so the same due time; the tie goes to whichever was set
    // first.
    timers.Set(2, 21, 20, 0);
    EXPECT_EQ(timers.NextDue(), 10u);
    EXPECT_TRUE(Drain(timers, 9).empty());
    // All four are late: one tick each, earliest due first, each re-armed from now.
    EXPECT_EQ(Drain(timers, 100), (std::vector<uintptr_t>{10, 20, 21, 30}));
    // Re-arming counts from the late now, not from the old due time: 100 + 10 = 110.
    EXPECT_EQ(timers.NextDue(), 110u);
}

TEST(TimerSet, SettingAgainRestartsAndKillStops) {
    TimerSet timers;
    timers.Set(1, 5, 10, 0);
    timers.Set(1, 5, 50, 8); // same window and id: restarted, not doubled
    EXPECT_EQ(timers.NextDue(), 58u);
    EXPECT_TRUE(timers.Exists(1, 5));
    EXPECT_FALSE(timers.Exists(2, 5));
    EXPECT_TRUE(timers.Kill(1, 5));
    EXPECT_FALSE(timers.Kill(1, 5));
    EXPECT_FALSE(timers.NextDue().has_value());
}

TEST(TimerSet, KillAllRemovesOnlyThatWindowsTimers) {
    TimerSet timers;
    timers.Set(1, 1, 10, 0);
    timers.Set(1, 2, 10, 0);
    timers.Set(2, 1, 10, 0);
    timers.KillAll(1);
    const auto fired = timers.PopDue(10);
    ASSERT_TRUE(fired.has_value());
    EXPECT_EQ(fired->window, 2u);
    EXPECT_FALSE(timers.PopDue(10).has_value());
}

TEST(TimerSet, ZeroPeriodIsOneMillisecond) {
    TimerSet timers;
    // A zero period is treated as one, so the timer is due at 1, not at 0.
    timers.Set(1, 1, 0, 0);
    EXPECT_FALSE(timers.PopDue(0).has_value());
    EXPECT_TRUE(timers.PopDue(1).has_value());
}

} // namespace
