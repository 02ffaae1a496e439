#pragma once

#include "core/TzkThread.h"
#include "platform/MessageBox.h"

#include <deque>
#include <memory>
#include <mutex>

namespace TZK {
namespace CPEER {

// Shows notices that need no answer (a damaged file that is downloaded again) on a thread of
// its own, one after the other, so that the thread that raises one goes on at once. Owned by
// the torrent manager; its destruction closes an open notice and joins the thread.
class TzkNotifier {
public:
    TzkNotifier() = default;
    ~TzkNotifier();
    TzkNotifier(const TzkNotifier&) = delete;
    TzkNotifier& operator=(const TzkNotifier&) = delete;

    // Queues the notice; starts the thread on first use.
    void Post(const platform::MessageBoxRequest& request);

    // Stops a thread that may be waiting in a message box: closes the boxes until the body has
    // ended (a box opened just as the stop began is closed too), then joins it.
    static void StopDialogThread(TZK::CORE::TzkThread& thread);

private:
    class Body;
    bool Take(platform::MessageBoxRequest& request);

    std::mutex m_lock; // the queue and the thread's creation
    std::deque<platform::MessageBoxRequest> m_queue;
    std::unique_ptr<TZK::CORE::TzkThread> m_pThread;
};

} // namespace CPEER
} // namespace TZK
