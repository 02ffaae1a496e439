#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace TZK::CORE {

// An auto-reset event: Set() lets exactly one wait through (now or later) and is then cleared.
// A Set() with nobody waiting stays signalled until the next wait consumes it, so a wake-up that
// arrives just before the wait is never lost.
class TzkAutoResetEvent {
public:
    TzkAutoResetEvent() = default;
    TzkAutoResetEvent(const TzkAutoResetEvent&) = delete;
    TzkAutoResetEvent& operator=(const TzkAutoResetEvent&) = delete;

    void Set();
    void Wait();
    // True when the event was signalled within the limit (0 ms only tests and consumes it).
    bool WaitFor(std::chrono::milliseconds limit);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_bSignalled = false;
};

} // namespace TZK::CORE
