#pragma once

#include "core/TzkInstance.h"
#include "net/messages/TzkNetMsgBase.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

namespace TZK::NETWORK {

// The piece requests waiting for an HTTP worker, first in first out (one per process). The
// scheduler appends; each worker takes the front message and owns it from then on. Requests
// left when the workers stop stay until Clear or the end of the process.
class TzkHttpTaskQueue : public TZK::CORE::TzkInstance<TzkHttpTaskQueue> {
public:
    TzkHttpTaskQueue() = default;
    ~TzkHttpTaskQueue() = default;
    TzkHttpTaskQueue(const TzkHttpTaskQueue&) = delete;
    TzkHttpTaskQueue& operator=(const TzkHttpTaskQueue&) = delete;

    // Appends a message and wakes one waiting worker; a null message is ignored.
    void Push(std::unique_ptr<TzkNetMsgBase> pMsg);
    // The front message, or null when the queue is empty.
    std::unique_ptr<TzkNetMsgBase> TryPop();
    // Blocks until a message can be taken or bStop is set (then null). Whoever sets bStop calls
    // WakeWaiters afterwards.
    std::unique_ptr<TzkNetMsgBase> WaitPop(const std::atomic<bool>& bStop);
    // Lets every WaitPop look at its stop flag again.
    void WakeWaiters();
    size_t Size() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_available;
    std::deque<std::unique_ptr<TzkNetMsgBase>> m_messages;
};

} // namespace TZK::NETWORK
