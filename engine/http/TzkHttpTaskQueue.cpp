#include "http/TzkHttpTaskQueue.h"

#include <utility>

namespace TZK::NETWORK {

void TzkHttpTaskQueue::Push(std::unique_ptr<TzkNetMsgBase> pMsg) {
    if (!pMsg) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.push_back(std::move(pMsg));
    }
    m_available.notify_one();
}

std::unique_ptr<TzkNetMsgBase> TzkHttpTaskQueue::TryPop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_messages.empty()) {
        return nullptr;
    }
    std::unique_ptr<TzkNetMsgBase> pMsg = std::move(m_messages.front());
    m_messages.pop_front();
    return pMsg;
}

std::unique_ptr<TzkNetMsgBase> TzkHttpTaskQueue::WaitPop(const std::atomic<bool>& bStop) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_available.wait(lock, [&] { return bStop.load() || !m_messages.empty(); });
    if (bStop.load()) {
        return nullptr;
    }
    std::unique_ptr<TzkNetMsgBase> pMsg = std::move(m_messages.front());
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

void TzkHttpTaskQueue::Clear() {
    std::deque<std::unique_ptr<TzkNetMsgBase>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_messages);
    }
}

} // namespace TZK::NETWORK
