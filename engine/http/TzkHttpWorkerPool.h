#pragma once

#include "core/TzkInstance.h"
#include "core/TzkMutex.h"
#include "http/TzkHttpDownloadWorker.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace TZK::CORE {
class TzkThread;
}

namespace TZK::NETWORK {

// The HTTP download workers of the process (one pool per process), all taking their requests
// from TzkHttpTaskQueue::Instance().
class TzkHttpWorkerPool : public TZK::CORE::TzkInstance<TzkHttpWorkerPool> {
public:
    using DeliverFn = TzkHttpDownloadWorker::DeliverFn;
    // Bounds what a configuration may ask for; HttpDownThreadNum of 0 or less means the default.
    static constexpr int32_t kDefaultWorkerCount = 4;
    static constexpr int32_t kMaxWorkerCount = 64;

    TzkHttpWorkerPool();
    ~TzkHttpWorkerPool();
    TzkHttpWorkerPool(const TzkHttpWorkerPool&) = delete;
    TzkHttpWorkerPool& operator=(const TzkHttpWorkerPool&) = delete;

    // Starts HttpDownThreadNum workers, each delivering its answers through pfnDeliver(pOwner,
    // answer); nothing when workers run already. Returns 1.
    int32_t StartHttpWorkers(bool bBlockMode, void* pOwner, DeliverFn pfnDeliver);
    // Stops every worker, ending requests in progress at once, and destroys them. Requests
    // still queued stay in the queue.
    void StopHttpWorkers();
    size_t GetWorkerCount() const;

private:
    mutable TZK::CORE::TzkMutex m_lock;
    std::vector<std::unique_ptr<TZK::CORE::TzkThread>> m_threads;
    int32_t m_nWorkerCount = 0;
    bool m_bBlockMode = false;
};

} // namespace TZK::NETWORK
