#pragma once

#include "net/messages/TzkNetMsgBase.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace TZK {
namespace NETWORK {

// A FIFO of owned messages shared by producer and consumer threads; the lock is held only for
// one push or pop.
class TzkNetMsgQueue {
public:
    TzkNetMsgQueue() = default;
    TzkNetMsgQueue(const TzkNetMsgQueue&) = delete;
    TzkNetMsgQueue& operator=(const TzkNetMsgQueue&) = delete;

    void Push(std::unique_ptr<TzkNetMsgBase> pMsg);
    // The oldest message, or null when the queue is empty.
    std::unique_ptr<TzkNetMsgBase> TryPop();
    size_t Size() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::deque<std::unique_ptr<TzkNetMsgBase>> m_messages;
};

} // namespace NETWORK
} // namespace TZK
