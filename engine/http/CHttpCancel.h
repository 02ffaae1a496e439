#pragma once

#include <atomic>
#include <chrono>

namespace TZK::NETWORK {

// Lets another thread end the blocking waits of a mirror connection at once: connect, receive
// and the pauses between attempts all wait on this signal too. Once cancelled it stays so until
// the owner resets it, so a request that is still starting fails as well.
class CHttpCancel {
public:
    CHttpCancel();
    ~CHttpCancel();
    CHttpCancel(const CHttpCancel&) = delete;
    CHttpCancel& operator=(const CHttpCancel&) = delete;

    // Any thread.
    void Cancel();
    bool IsCancelled() const { return m_bCancelled.load(); }
    // The owner's thread, when nothing waits.
    void Reset();
    // A descriptor that polls readable once cancelled (-1 when the system gave none; waits then
    // end only at their time-out).
    int GetWaitHandle() const { return m_hEvent; }
    // Sleeps for the duration unless cancelled first; false when cancelled.
    bool Sleep(std::chrono::milliseconds duration) const;

private:
    int m_hEvent = -1;
    std::atomic<bool> m_bCancelled{false};
};

} // namespace TZK::NETWORK
