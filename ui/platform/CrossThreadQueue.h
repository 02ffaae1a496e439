#pragma once

// The part of a UI thread's queue that other threads touch: posted messages, pending sends and a
// wake-up descriptor that the UI thread polls next to its display connection. Everything else of
// the queue belongs to the UI thread alone.

#include "ui/platform/Types.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace BrimbleUI::ws {

class CrossThreadQueue;

// A send waiting for the UI thread; lives on the sender's stack until it is complete or withdrawn.
struct SendRecord {
    WindowId window = 0;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool delivered = false;
    bool started = false;
    bool done = false;
    // A sender that is itself a UI thread waits on its own queue's descriptor (so that it can serve
    // sends made to it meanwhile); completion wakes that queue.
    std::shared_ptr<CrossThreadQueue> replyTo;
};

class CrossThreadQueue {
public:
    CrossThreadQueue();
    ~CrossThreadQueue();
    CrossThreadQueue(const CrossThreadQueue&) = delete;
    CrossThreadQueue& operator=(const CrossThreadQueue&) = delete;

    // The descriptor that becomes readable when there is work (or a reply) for the owner.
    int WakeFd() const { return m_wakeFd; }
    std::thread::id Owner() const { return m_owner; }
    void Wake();
    // Drains the descriptor. Callers check for work after this, so no wake-up is lost.
    void ClearWake();

    // Any thread. False once the queue is closed.
    bool Post(const Message& message);
    // Any thread. False when the queue is closed or refuses sends.
    bool Submit(SendRecord* record);

    // Owner thread.
    bool HasWork() const;
    void TakePosts(std::deque<Message>& out);
    // Takes the oldest pending send and marks it started (it can no longer be withdrawn).
    SendRecord* BeginNextSend();
    void CompleteSend(SendRecord* record, LRESULT result, bool delivered);

    // Sender side.
    bool IsDone(const SendRecord* record) const;
    // Blocks until the record is done, or until the deadline when it has not started by then;
    // a record not started by the deadline is withdrawn. True when it was delivered.
    bool Wait(SendRecord* record, std::optional<std::chrono::steady_clock::time_point> deadline);
    // Removes a record that has not started; true if removed (it then fails, not delivered).
    bool Withdraw(SendRecord* record);

    // Any thread: pending sends that have not started fail, later sends fail at once.
    void CancelSends();
    // Owner thread, at its end: refuses everything from now on, fails pending sends and hands
    // back the posts nobody will take.
    std::vector<Message> Close();

private:
    void FailPendingLocked();

    const int m_wakeFd;
    const std::thread::id m_owner;
    mutable std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<Message> m_posts;
    std::deque<SendRecord*> m_sends;
    bool m_refuseSends = false;
    bool m_closed = false;
};

} // namespace BrimbleUI::ws
