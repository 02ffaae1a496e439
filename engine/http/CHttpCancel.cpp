/*
 * Implements the cancel signal as an atomic flag plus a Linux eventfd. Cancel sets the flag and
 * adds to the counter, so that polls on GetWaitHandle wake up. Reset clears both.
 */
#include "http/CHttpCancel.h"

#include "core/TzkLog.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace TZK::NETWORK {

// EFD_NONBLOCK lets Reset read a zero counter without blocking. If creation fails, the flag alone
// still ends waits at their next check.
CHttpCancel::CHttpCancel() : m_hEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_hEvent < 0) {
        TZK::CORE::WriteLog("%s,eventfd Error,Code=%d", "CHttpCancel::CHttpCancel", errno);
    }
}

CHttpCancel::~CHttpCancel() {
    if (m_hEvent >= 0) {
        close(m_hEvent);
    }
}

void CHttpCancel::Cancel() {
    m_bCancelled.store(true);
    if (m_hEvent >= 0) {
        const uint64_t one = 1;
        // A full counter already wakes every wait; nothing is lost when the write fails.
        [[maybe_unused]] const ssize_t written = write(m_hEvent, &one, sizeof(one));
    }
}

void CHttpCancel::Reset() {
    // The counter is drained as well as the flag cleared, so the descriptor stops polling readable
    // for the next request.
    m_bCancelled.store(false);
    if (m_hEvent >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(m_hEvent, &count, sizeof(count));
    }
}

bool CHttpCancel::Sleep(std::chrono::milliseconds duration) const {
    const auto end = std::chrono::steady_clock::now() + duration;
    while (!IsCancelled()) {
        // Rounded up so that less than a millisecond left still waits, rather than spinning with a
        // zero time-out.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return true;
        }
        pollfd pfd{m_hEvent, POLLIN, 0};
        // Without an eventfd, poll with no descriptors just sleeps for the time left.
        poll(&pfd, m_hEvent >= 0 ? 1 : 0, static_cast<int>(left.count()));
    }
    return false;
}

} // namespace TZK::NETWORK
