/*
 * Implements the worker's text queue. Producers append under the lock and wake the worker. The
 * worker takes one text at a time and counts as sending until DoneWithText. Callers waiting for
 * idleness watch the same condition variable. ThreadBase's stop flag is part of every wait
 * predicate, so a stop ends each wait.
 */
#include "Task.h"

#include <utility>

namespace pollwick {

void Task::AddText(std::string text) {
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        // The test is > rather than >=, so the queue holds up to kMaxWaiting + 1 texts before the
        // next add drops them all.
        if (m_queue.size() > kMaxWaiting) {
            m_queue.clear();
        }
        m_queue.push_back(std::move(text));
    }
    m_queueChanged.notify_one();
}

std::optional<std::string> Task::WaitForText() {
    std::unique_lock<std::mutex> lock(m_queueLock);
    m_queueChanged.wait(lock, [this] { return StopRequested() || !m_queue.empty(); });
    if (StopRequested()) {
        return std::nullopt;
    }
    std::string text = std::move(m_queue.front());
    m_queue.pop_front();
    // Set under the same lock as the pop, so WaitUntilIdle never sees an empty queue and no send
    // while a text sits between pop and send.
    m_bSending = true;
    return text;
}

void Task::DoneWithText() {
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_bSending = false;
    }
    // notify_all, because both the worker and any WaitUntilIdle callers wait on this one variable.
    m_queueChanged.notify_all();
}

bool Task::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_queueLock);
    // A stop also ends the wait, but the result still requires an empty queue and no send in
    // progress, so a stop with texts waiting returns false.
    return m_queueChanged.wait_for(lock, timeout, [this] {
        return StopRequested() || (m_queue.empty() && !m_bSending);
    }) && m_queue.empty() && !m_bSending;
}

void Task::WakeForStop() {
    // Taking the lock orders the wake after a waiter's check of the stop flag.
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queueChanged.notify_all();
}

} // namespace pollwick
