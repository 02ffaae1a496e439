/*
 * Each operation holds the lock for a single deque step. Null pushes are dropped, and Clear
 * destroys the messages only after releasing the lock.
 */
#include "net/transport/TzkNetMsgQueue.h"

namespace TZK {
namespace NETWORK {

void TzkNetMsgQueue::Push(std::unique_ptr<TzkNetMsgBase> pMsg) {
    if (!pMsg) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.push_back(std::move(pMsg));
}

std::unique_ptr<TzkNetMsgBase> TzkNetMsgQueue::TryPop() {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_messages.empty()) {
        return nullptr;
    }
    std::unique_ptr<TzkNetMsgBase> pMsg = std::move(m_messages.front());
    m_messages.pop_front();
    return pMsg;
}

size_t TzkNetMsgQueue::Size() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messages.size();
}

void TzkNetMsgQueue::Clear() {
    // The messages are destroyed outside the lock, so a message destructor never runs while other
    // threads wait on the queue.
    std::deque<std::unique_ptr<TzkNetMsgBase>> messages;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        messages.swap(m_messages);
    }
}

} // namespace NETWORK
} // namespace TZK
