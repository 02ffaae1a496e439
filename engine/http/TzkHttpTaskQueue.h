#pragma once

#include "core/TzkInstance.h"
#include "net/messages/TzkNetMsgBase.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace TZK::NETWORK {

// The piece requests waiting for an HTTP worker, first in first out (one per process), at most
// kCapacity of them. The scheduler appends, each tagged with its download record's request id;
// each worker takes the front message and owns it from then on. A request withdrawn while it
// waits (it timed out, or the download paused) leaves the queue, so that it is not fetched
// besides the request that replaces it. Requests left when the workers stop stay until Clear or
// the end of the process. Every member may be called from any thread.
class TzkHttpTaskQueue : public TZK::CORE::TzkInstance<TzkHttpTaskQueue> {
public:
    // Enough to keep every worker busy between two run steps, even with many small pieces.
    static constexpr size_t kCapacity = 256;

    TzkHttpTaskQueue() = default;
    ~TzkHttpTaskQueue() = default;
    TzkHttpTaskQueue(const TzkHttpTaskQueue&) = delete;
    TzkHttpTaskQueue& operator=(const TzkHttpTaskQueue&) = delete;

    // Appends a message and wakes one waiting worker. False (the message is dropped) when the
    // queue is full or the message null: the caller frees its request.
    bool Push(std::unique_ptr<TzkNetMsgBase> pMsg, uint64_t nRequestId = 0);
    // Drops the waiting messages of these requests (ids of 0 match nothing).
    void Withdraw(const std::vector<uint64_t>& requestIds);
    // The front message, or null when the queue is empty.
    std::unique_ptr<TzkNetMsgBase> TryPop();
    // Blocks until a message can be taken or bStop is set (then null). Whoever sets bStop calls
    // WakeWaiters afterwards.
    std::unique_ptr<TzkNetMsgBase> WaitPop(const std::atomic<bool>& bStop);
    // Lets every WaitPop look at its stop flag again.
    void WakeWaiters();
    size_t Size() const;
    // Whether a Push would be refused now.
    bool IsFull() const;
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_available;
    struct Task {
        uint64_t nRequestId;
        std::unique_ptr<TzkNetMsgBase> pMsg;
    };
    std::deque<Task> m_messages;
};

} // namespace TZK::NETWORK
