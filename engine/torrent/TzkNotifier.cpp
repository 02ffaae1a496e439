/*
 * Shows queued message boxes on a worker thread that the first Post creates. Post appends under
 * m_lock and then starts or wakes the thread. The Body loop takes one request at a time through
 * Take, shows it, and sleeps when the queue is empty. The destructor empties the queue and hands
 * the thread to StopDialogThread, which keeps closing boxes until the body returns, then joins.
 */
#include "torrent/TzkNotifier.h"

#include <chrono>
#include <thread>

namespace TZK {
namespace CPEER {

namespace {
// Pause between rounds of closing boxes while the dialog thread is being stopped.
constexpr auto kCancelRetry = std::chrono::milliseconds(10);
} // namespace

class TzkNotifier::Body : public TZK::CORE::TzkThreadRun {
public:
    explicit Body(TzkNotifier* pOwner) : m_pOwner(pOwner) {}
    void SetThread(TZK::CORE::TzkThread* pThread) { m_pThread = pThread; }

    int32_t Run() override {
        while (!IsStop()) {
            platform::MessageBoxRequest request;
            if (m_pOwner->Take(request)) {
                platform::ShowMessageBox(request);
            } else {
                // Woken by Post or by StopDialogThread, after which the loop tests IsStop again.
                m_pThread->SleepUntilWoken();
            }
        }
        return 0;
    }

private:
    TzkNotifier* m_pOwner;
    TZK::CORE::TzkThread* m_pThread = nullptr;
};

TzkNotifier::~TzkNotifier() {
    std::unique_ptr<TZK::CORE::TzkThread> pThread;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The thread is moved out under the lock but stopped outside it; holding m_lock during the
        // join could block the body in Take and hang the stop.
        pThread = std::move(m_pThread);
        m_queue.clear();
    }
    if (pThread) {
        StopDialogThread(*pThread);
    }
}

void TzkNotifier::Post(const platform::MessageBoxRequest& request) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_queue.push_back(request);
    if (!m_pThread) {
        auto pBody = std::make_unique<Body>(this);
        Body* pRun = pBody.get();
        m_pThread = std::make_unique<TZK::CORE::TzkThread>(std::move(pBody));
        // The body receives its thread pointer before Start, so SleepUntilWoken never runs on a
        // null thread.
        pRun->SetThread(m_pThread.get());
        m_pThread->Start();
    } else {
        m_pThread->WakeUp();
    }
}

bool TzkNotifier::Take(platform::MessageBoxRequest& request) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_queue.empty()) {
        return false;
    }
    request = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

void TzkNotifier::StopDialogThread(TZK::CORE::TzkThread& thread) {
    if (thread.GetRun() != nullptr) {
        thread.GetRun()->SetStop(true);
    }
    thread.WakeUp();
    // A box opened after one round of CancelMessageBoxes is closed by the next, until the body
    // ends or kStopWaitLimit passes; Stop then joins either way.
    const auto deadline = std::chrono::steady_clock::now() + TZK::CORE::TzkThread::kStopWaitLimit;
    while (thread.IsRunning() && std::chrono::steady_clock::now() < deadline) {
        platform::CancelMessageBoxes();
        std::this_thread::sleep_for(kCancelRetry);
    }
    thread.Stop();
}

} // namespace CPEER
} // namespace TZK
