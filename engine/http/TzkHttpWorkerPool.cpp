/*
 * Creates, counts and stops the worker threads under m_lock, one TzkHttpDownloadWorker per thread.
 * All workers share the queue instance, the block mode, the block size and the deliver callback.
 */
#include "http/TzkHttpWorkerPool.h"

#include "config/TzkLoadConfig.h"
#include "core/TzkThread.h"
#include "http/TzkHttpTaskQueue.h"

#include <algorithm>

namespace TZK::NETWORK {

TzkHttpWorkerPool::TzkHttpWorkerPool() = default;

TzkHttpWorkerPool::~TzkHttpWorkerPool() {
    StopHttpWorkers();
}

int32_t TzkHttpWorkerPool::StartHttpWorkers(bool bBlockMode, void* pOwner, DeliverFn pfnDeliver) {
    TZK::CORE::TzkMutexLock lock(m_lock);
    if (!m_threads.empty()) {
        return 1;
    }
    const TZK::CPEER::TzkLoadConfig& config = *TZK::CPEER::TzkLoadConfig::Instance();
    // For example, a configured 100 becomes 64, and 0 or -1 becomes 4.
    m_nWorkerCount = config.m_nHttpDownThreadNum > 0
                         ? std::min(config.m_nHttpDownThreadNum, kMaxWorkerCount)
                         : kDefaultWorkerCount;
    m_bBlockMode = bBlockMode;
    const uint32_t nBlockSize = config.GetBlockSize();
    TzkHttpTaskQueue& queue = *TzkHttpTaskQueue::Instance();
    for (int32_t i = 0; i < m_nWorkerCount; ++i) {
        auto pThread =
            std::make_unique<TZK::CORE::TzkThread>(std::make_unique<TzkHttpDownloadWorker>(
                queue, m_bBlockMode, nBlockSize, pOwner, pfnDeliver));
        // A thread that fails to start is dropped, so GetWorkerCount can report fewer workers than
        // m_nWorkerCount.
        if (pThread->Start()) {
            m_threads.push_back(std::move(pThread));
        }
    }
    return 1;
}

void TzkHttpWorkerPool::StopHttpWorkers() {
    TZK::CORE::TzkMutexLock lock(m_lock);
    // Every worker is told first, so that requests in progress end together, not one by one.
    for (const auto& pThread : m_threads) {
        pThread->GetRun()->SetStop(true);
    }
    for (const auto& pThread : m_threads) {
        pThread->Stop();
    }
    // Clearing the vector destroys each thread together with its worker.
    m_threads.clear();
}

size_t TzkHttpWorkerPool::GetWorkerCount() const {
    TZK::CORE::TzkMutexLock lock(m_lock);
    return m_threads.size();
}

} // namespace TZK::NETWORK
