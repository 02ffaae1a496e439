/*
 * Tests the thread wrapper, the recursive mutex and the single-instance holder. Thread bodies
 * derive from TzkThreadRun and are handed to TzkThread by pointer or unique_ptr. Start runs one
 * body at a time, and Stop raises the stop flag and joins, logging an overrun when the body
 * outlasts the wait limit. A global count tracks running threads, and the instance holder must
 * create exactly one object under concurrent first calls.
 */
#include "core/TzkInstance.h"
#include "core/TzkMutex.h"
#include "core/TzkThread.h"

#include "LogCapture.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace TZK::CORE;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testsupport::WaitFor;

namespace {

// The usual body: works until its stop flag is set.
class LoopBody : public TzkThreadRun {
public:
    // Counts its runs so a second start of the same body shows up, and returns 42 so GetResult can
    // be checked.
    int32_t Run() override {
        m_nRuns.fetch_add(1);
        while (!IsStop()) {
            std::this_thread::sleep_for(milliseconds(1));
        }
        return 42;
    }
    std::atomic<int> m_nRuns{0};
};

// A body that ignores its stop flag until the test releases it.
class StubbornBody : public TzkThreadRun {
public:
    // Ignores IsStop, so Stop's wait limit runs out until the test sets m_bRelease.
    int32_t Run() override {
        while (!m_bRelease.load()) {
            std::this_thread::sleep_for(milliseconds(1));
        }
        return 0;
    }
    std::atomic<bool> m_bRelease{false};
};

// A body that sleeps until woken, counting its wake-ups.
class SleeperBody : public TzkThreadRun {
public:
    int32_t Run() override {
        while (!IsStop()) {
            // Stop must also end this sleep, or the round would reach the wait limit and log an
            // overrun.
            m_pThread->SleepUntilWoken();
            m_nWakes.fetch_add(1);
        }
        return 0;
    }
    TzkThread* m_pThread = nullptr;
    std::atomic<int> m_nWakes{0};
};

// Thread function for TzkThreadFun: increments the int32 at pParam and returns the new value.
int32_t AddOne(void* pParam) {
    return ++*static_cast<int32_t*>(pParam);
}

// Number of lines containing needle anywhere.
size_t Count(const std::vector<std::string>& lines, const std::string& needle) {
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(needle) != std::string::npos;
    }));
}

} // namespace

TEST(Thread, StartTwiceRunsOneBody) {
    const uint32_t nBefore = TzkThread::GetRunningThreadCount();
    auto* pBody = new LoopBody;
    TzkThread thread(pBody);
    ASSERT_TRUE(thread.Start());
    // A second Start while running succeeds without starting the body again.
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(WaitFor([&] { return pBody->m_nRuns.load() == 1; }, seconds(10)));
    EXPECT_TRUE(thread.IsRunning());
    // The running count includes this thread exactly once.
    EXPECT_EQ(TzkThread::GetRunningThreadCount(), nBefore + 1);
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(pBody->m_nRuns.load(), 1);
    EXPECT_EQ(thread.GetResult(), 42);
    EXPECT_EQ(TzkThread::GetRunningThreadCount(), nBefore);
}

TEST(Thread, BodyReturningAtOnceEndsAndStopDoesNotWait) {
    int32_t nValue = 6;
    TzkThread thread(std::make_unique<TzkThreadFun>(&AddOne, &nValue));
    // A Stop that waited for this body would hang the test.
    thread.SetStopWaitLimit(std::chrono::hours(1));
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(WaitFor([&] { return !thread.IsRunning(); }, seconds(10)));
    // The body raised 6 to 7 and returned it as the result.
    EXPECT_EQ(thread.GetResult(), 7);
    thread.Stop();
    EXPECT_EQ(nValue, 7);
}

TEST(Thread, EndedThreadStartsAgainOnTheSameBody) {
    auto* pBody = new LoopBody;
    TzkThread thread(pBody);
    ASSERT_TRUE(thread.Start());
    thread.Stop();
    // Start after Stop runs the same body a second time.
    ASSERT_TRUE(thread.Start());
    ASSERT_TRUE(WaitFor([&] { return pBody->m_nRuns.load() == 2; }, seconds(10)));
    EXPECT_TRUE(thread.IsRunning()) << "the stop of the first run must not end the second";
    thread.Stop();
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, BodyIgnoringStopIsLoggedAndStillJoined) {
    LogCapture capture;
    const uint32_t nBefore = TzkThread::GetRunningThreadCount();
    auto* pBody = new StubbornBody;
    TzkThread thread(pBody);
    // A 20 ms limit so the overrun is reached quickly.
    thread.SetStopWaitLimit(milliseconds(20));
    ASSERT_TRUE(thread.Start());

    // Releases the body once the overrun is in the log file, while Stop is still joining.
    std::thread releaser([&] {
        WaitFor([&] { return capture.CurrentText().find("Thread Locked") != std::string::npos; },
                seconds(20));
        pBody->m_bRelease.store(true);
    });
    // Stop outlasts its limit, logs once, and keeps joining until the releaser frees the body.
    thread.Stop();
    releaser.join();

    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(TzkThread::GetRunningThreadCount(), nBefore);
    const auto lines = capture.Finish();
    // Exactly one overrun line for the single stop.
    EXPECT_EQ(
        Count(lines, "TZK::CORE::TzkThread::_WaitUntilThreadReturned,Thread Locked,ErrorCode="),
        1u);
}

TEST(Thread, WakeUpReachesASleepingBodyAndStopNeverMissesIt) {
    LogCapture capture;
    for (int round = 0; round < 200; ++round) {
        auto* pBody = new SleeperBody;
        TzkThread thread(pBody);
        pBody->m_pThread = &thread;
        thread.SetStopWaitLimit(seconds(5));
        ASSERT_TRUE(thread.Start());
        if (round == 0) {
            // Only the first round checks a real wake-up; later rounds stop at once.
            ASSERT_TRUE(WaitFor([&] { return thread.IsSleeping(); }, seconds(10)));
            thread.WakeUp();
            ASSERT_TRUE(WaitFor([&] { return pBody->m_nWakes.load() == 1; }, seconds(10)));
        }
        // Stop at every possible moment of the body's loop, the first sleep included.
        thread.Stop();
        ASSERT_FALSE(thread.IsRunning());
    }
    // The 5 s limit was never reached, so every Stop ended its sleeper in time.
    EXPECT_EQ(Count(capture.Finish(), "Thread Locked"), 0u);
}

TEST(Thread, DestroyingARunningThreadStopsIt) {
    const uint32_t nBefore = TzkThread::GetRunningThreadCount();
    {
        // Destroyed while its body still loops; the destructor must bring the running count back
        // down.
        TzkThread thread(new LoopBody);
        ASSERT_TRUE(thread.Start());
    }
    EXPECT_EQ(TzkThread::GetRunningThreadCount(), nBefore);
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads) {
    TzkMutex mutex;
    {
        TzkMutexLock outer(mutex);
        // Locking again on the same thread must not block; the lock accepts a reference or a
        // pointer.
        TzkMutexLock inner(&mutex);
        std::thread other([&] { EXPECT_FALSE(mutex.TryLock()); });
        other.join();
    }
    std::thread other([&] {
        EXPECT_TRUE(mutex.TryLock());
        mutex.Unlock();
    });
    other.join();
    // A lock on a null pointer must construct and destroy without effect.
    TzkMutexLock none(nullptr);
}

namespace {

class Counted {
public:
    Counted() { s_nCreated.fetch_add(1); }
    static inline std::atomic<int> s_nCreated{0};
};

} // namespace

TEST(Instance, ConcurrentCallersGetOneObject) {
    // Every caller spins until bGo so their first Instance calls overlap.
    std::atomic<bool> bGo{false};
    std::vector<Counted*> seen(8, nullptr);
    std::vector<std::thread> callers;
    callers.reserve(seen.size());
    for (Counted*& slot : seen) {
        callers.emplace_back([&] {
            while (!bGo.load()) {
                std::this_thread::yield();
            }
            slot = TzkInstance<Counted>::Instance();
        });
    }
    bGo.store(true);
    for (auto& caller : callers) {
        caller.join();
    }
    EXPECT_EQ(Counted::s_nCreated.load(), 1);
    for (Counted* p : seen) {
        EXPECT_EQ(p, seen[0]);
    }
    // After DestroyInstance, PeekInstance sees nothing and Instance creates a second object.
    TzkInstance<Counted>::DestroyInstance();
    EXPECT_EQ(TzkInstance<Counted>::PeekInstance(), nullptr);
    EXPECT_NE(TzkInstance<Counted>::Instance(), nullptr);
    EXPECT_EQ(Counted::s_nCreated.load(), 2);
    // Leaves no instance behind for later tests.
    TzkInstance<Counted>::DestroyInstance();
}
