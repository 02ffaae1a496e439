/*
 * Implements the auto-reset event as a flag guarded by a mutex. Each successful wait clears the
 * flag under the same lock, so one Set releases at most one waiter.
 */
#include "core/TzkEvent.h"

namespace TZK::CORE {

void TzkAutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bSignalled = true;
    }
    m_cond.notify_one();
}

void TzkAutoResetEvent::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked before sleeping and after every wake-up, so a Set that came earlier
    // passes at once and spurious wake-ups are ignored.
    m_cond.wait(lock, [this] { return m_bSignalled; });
    m_bSignalled = false;
}

bool TzkAutoResetEvent::WaitFor(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cond.wait_for(lock, limit, [this] { return m_bSignalled; })) {
        return false;
    }
    m_bSignalled = false;
    return true;
}

} // namespace TZK::CORE
