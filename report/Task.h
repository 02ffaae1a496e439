#pragma once

#include "ThreadBase.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace pollwick {

// A worker thread with a queue of request texts, served in arrival order.
class Task : public ThreadBase {
public:
    // Beyond this many waiting texts the whole queue is dropped before the next is added:
    // reports are statistics, and a service that cannot keep up is not sent a backlog.
    static constexpr size_t kMaxWaiting = 1024;

    // Waits until no text waits and none is being sent, at most `timeout`; true when that is so.
    bool WaitUntilIdle(std::chrono::milliseconds timeout);

protected:
    void AddText(std::string text);
    // The next text, waiting until there is one; nothing once a stop was requested (texts still
    // waiting then are not sent).
    std::optional<std::string> WaitForText();
    // The worker is done with the text WaitForText gave it (sent or dropped).
    void DoneWithText();

    bool OnStart() override { return true; }
    void OnStop() override {}
    void WakeForStop() override;

private:
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<std::string> m_queue;
    bool m_bSending = false;
};

} // namespace pollwick
