/*
 * Carries posts and sends from any thread to one owning UI thread. Producers append under a single
 * mutex and then bump an eventfd counter that the owner polls; the owner drains the descriptor
 * before taking work, so a wake-up arriving in between is never lost. A send's SendRecord stays on
 * the sender's stack: BeginNextSend marks it started, and CompleteSend fills it in, marks it done
 * and wakes both the condition variable and, for UI-thread senders, their own descriptor.
 * CancelSends and Close fail every send that has not started.
 */
#include "ui/platform/CrossThreadQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include <sys/eventfd.h>
#include <unistd.h>

namespace BrimbleUI::ws {
namespace {

int MakeEventFd() {
    // Non-blocking, so ClearWake's read returns at once on an empty counter; one read resets the
    // counter however many Wake calls added to it.
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0) {
        throw std::runtime_error("eventfd failed");
    }
    return fd;
}

} // namespace

CrossThreadQueue::CrossThreadQueue()
    : m_wakeFd(MakeEventFd()), m_owner(std::this_thread::get_id()) {}

CrossThreadQueue::~CrossThreadQueue() {
    close(m_wakeFd);
}

void CrossThreadQueue::Wake() {
    const uint64_t one = 1;
    // A full counter (never in practice) still leaves the descriptor readable.
    while (write(m_wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void CrossThreadQueue::ClearWake() {
    uint64_t value;
    while (read(m_wakeFd, &value, sizeof value) < 0 && errno == EINTR) {
    }
}

// Wake runs after the lock is released; a post made after Close is dropped and reported false.
bool CrossThreadQueue::Post(const Message& message) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) {
            return false;
        }
        m_posts.push_back(message);
    }
    Wake();
    return true;
}

bool CrossThreadQueue::Submit(SendRecord* record) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed || m_refuseSends) {
            return false;
        }
        m_sends.push_back(record);
    }
    Wake();
    return true;
}

bool CrossThreadQueue::HasWork() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_posts.empty() || !m_sends.empty();
}

void CrossThreadQueue::TakePosts(std::deque<Message>& out) {
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_posts.empty()) {
        out.push_back(m_posts.front());
        m_posts.pop_front();
    }
}

// Marking started under the same lock as Withdraw and Wait's timeout check means a record is
// either withdrawn or run, never both.
SendRecord* CrossThreadQueue::BeginNextSend() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_sends.empty()) {
        return nullptr;
    }
    SendRecord* record = m_sends.front();
    m_sends.pop_front();
    record->started = true;
    return record;
}

// All fields are written before done under the mutex the sender reads them with; notify_all is
// needed because every sender waits on the one condition variable for its own record.
void CrossThreadQueue::CompleteSend(SendRecord* record, LRESULT result, bool delivered) {
    // Keep the reply queue alive past the moment the sender may return and drop the record.
    std::shared_ptr<CrossThreadQueue> replyTo;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        record->result = result;
        record->delivered = delivered;
        replyTo = record->replyTo;
        record->done = true;
        m_done.notify_all();
    }
    if (replyTo) {
        replyTo->Wake();
    }
}

bool CrossThreadQueue::IsDone(const SendRecord* record) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return record->done;
}

bool CrossThreadQueue::Wait(SendRecord* record,
                            std::optional<std::chrono::steady_clock::time_point> deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (deadline) {
        if (!m_done.wait_until(lock, *deadline, [&] { return record->done || record->started; })) {
            // Removing under the lock means the owner can no longer take the record after the
            // sender has returned.
            m_sends.erase(std::remove(m_sends.begin(), m_sends.end(), record), m_sends.end());
            return false;
        }
    }
    // Once started the call runs to its end: the record is on our stack and must outlive it.
    m_done.wait(lock, [&] { return record->done; });
    return record->delivered;
}

bool CrossThreadQueue::Withdraw(SendRecord* record) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (record->started || record->done) {
        return false;
    }
    m_sends.erase(std::remove(m_sends.begin(), m_sends.end(), record), m_sends.end());
    return true;
}

// The caller holds the mutex. Started records are already out of m_sends and finish normally; Wake
// only writes the other queue's descriptor, so no second mutex is taken here.
void CrossThreadQueue::FailPendingLocked() {
    std::vector<std::shared_ptr<CrossThreadQueue>> wake;
    for (SendRecord* record : m_sends) {
        record->result = 0;
        record->delivered = false;
        if (record->replyTo) {
            wake.push_back(record->replyTo);
        }
        record->done = true;
    }
    m_sends.clear();
    m_done.notify_all();
    for (const auto& queue : wake) {
        queue->Wake();
    }
}

void CrossThreadQueue::CancelSends() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuseSends = true;
    FailPendingLocked();
}

std::vector<Message> CrossThreadQueue::Close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    FailPendingLocked();
    // Posts come back in arrival order.
    std::vector<Message> left(m_posts.begin(), m_posts.end());
    m_posts.clear();
    return left;
}

} // namespace BrimbleUI::ws
