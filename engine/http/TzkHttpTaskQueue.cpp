/*
 * Keeps the waiting requests in a mutex-guarded deque of tasks, each tagged with its request id.
 * Push appends a task and signals one waiter, TryPop and WaitPop remove from the front, and
 * Withdraw and Clear remove in bulk. Withdraw and Clear move the removed messages into a local
 * deque, so those messages are destroyed only after the lock is released.
 */
#include "http/TzkHttpTaskQueue.h"

#include <algorithm>
#include <utility>

namespace TZK::NETWORK {

bool TzkHttpTaskQueue::Push(std::unique_ptr<TzkNetMsgBase> pMsg, uint64_t nRequestId) {
    if (!pMsg) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_messages.size() >= kCapacity) {
            return false;
        }
        m_messages.push_back(Task{nRequestId, std::move(pMsg)});
    }
    // Notifying after the lock is released lets the woken worker take the lock without waiting for
    // this thread.
    m_available.notify_one();
    return true;
}

void TzkHttpTaskQueue::Withdraw(const std::vector<uint64_t>& requestIds) {
    if (requestIds.empty()) {
        return;
    }
    std::vector<uint64_t> ids = requestIds;
    // Sorting allows a binary search per queued task instead of a scan of the whole id list.
    std::sort(ids.begin(), ids.end());
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto withdrawn = [&ids](const Task& task) {
            return task.nRequestId != 0 &&
                   std::binary_search(ids.begin(), ids.end(), task.nRequestId);
        };
        // The stable partition keeps the surviving tasks in their first-in-first-out order.
        const auto kept = std::stable_partition(m_messages.begin(), m_messages.end(),
                                                [&](const Task& task) { return !withdrawn(task); });
        std::move(kept, m_messages.end(), std::back_inserter(dropped));
        m_messages.erase(kept, m_messages.end());
    }
}

std::unique_ptr<TzkNetMsgBase> TzkHttpTaskQueue::TryPop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_messages.empty()) {
        return nullptr;
    }
    std::unique_ptr<TzkNetMsgBase> pMsg = std::move(m_messages.front().pMsg);
    m_messages.pop_front();
    return pMsg;
}

std::unique_ptr<TzkNetMsgBase> TzkHttpTaskQueue::WaitPop(const std::atomic<bool>& bStop) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked under the lock, so spurious wakeups and notifications sent before
    // the wait are both handled.
    m_available.wait(lock, [&] { return bStop.load() || !m_messages.empty(); });
    // Stop takes precedence even when messages wait; they stay queued.
    if (bStop.load()) {
        return nullptr;
    }
    std::unique_ptr<TzkNetMsgBase> pMsg = std::move(m_messages.front().pMsg);
    m_messages.pop_front();
    return pMsg;
}

void TzkHttpTaskQueue::WakeWaiters() {
    // Taking the lock orders the caller's stop flag before any waiter's next look at it.
    { std::lock_guard<std::mutex> lock(m_mutex); }
    m_available.notify_all();
}

size_t TzkHttpTaskQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages.size();
}

bool TzkHttpTaskQueue::IsFull() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages.size() >= kCapacity;
}

void TzkHttpTaskQueue::Clear() {
    std::deque<Task> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_messages);
    }
}

} // namespace TZK::NETWORK
