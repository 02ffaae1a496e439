// The UI thread's queue: posted and input messages in arrival order, WM_QUIT, timers, and the
// cross-thread sends that every pump serves first.

#include "ui/platform/UiThreadImpl.h"

#include <algorithm>
#include <chrono>

#include <poll.h>

namespace BrimbleUI::ws {
namespace {

// Only messages in these two ranges update keyState when Next removes them.
bool IsInputMessage(uint32_t message) {
    return (message >= WM_KEYDOWN && message <= WM_SYSCHAR) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// Completes a send even when the window procedure throws, so that its sender never hangs.
class SendCompletion {
public:
    // The record is completed in the destructor, so a throwing window procedure reports result 0
    // and not delivered.
    SendCompletion(CrossThreadQueue& queue, SendRecord* record)
        : m_queue(queue), m_record(record) {}
    ~SendCompletion() { m_queue.CompleteSend(m_record, m_result, m_delivered); }
    SendCompletion(const SendCompletion&) = delete;
    SendCompletion& operator=(const SendCompletion&) = delete;
    // The comma operator makes this two assignments.
    void Set(LRESULT result, bool delivered) { m_result = result, m_delivered = delivered; }

private:
    CrossThreadQueue& m_queue;
    SendRecord* m_record;
    LRESULT m_result = 0;
    bool m_delivered = false;
};

} // namespace

// steady_clock is monotonic, and only differences of these values are meaningful (timers,
// deadlines, message times).
uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// ---- Impl helpers -------------------------------------------------------------------------------

bool UiThread::Impl::ServeSends() {
    // This drains sends until BeginNextSend yields none, including sends that arrive while earlier
    // ones run. It returns whether any ran, so that waits can count them as work.
    bool served = false;
    while (SendRecord* record = queue->BeginNextSend()) {
        served = true;
        // Constructed before the call, so the destructor completes the send even when CallProc
        // throws.
        SendCompletion completion(*queue, record);
        bool delivered = false;
        const LRESULT result =
            CallProc(record->window, record->message, record->wParam, record->lParam, &delivered);
        completion.Set(result, delivered);
    }
    return served;
}

LRESULT UiThread::Impl::CallProc(WindowId window, uint32_t message, WPARAM wParam, LPARAM lParam,
                                 bool* delivered) {
    // delivered means the window exists, even when it has no procedure; the result is then 0.
    X11Window* target = Find(window);
    if (delivered) {
        *delivered = target != nullptr;
    }
    if (!target || !target->proc) {
        return 0;
    }
    return target->proc->WindowProc(window, message, wParam, lParam);
}

bool UiThread::Impl::Fill() {
    // Order: sends, then posts moved into messages, then ready fds, then X events that
    // HandleXEvent turns into queued messages. Only served sends are reported; callers check
    // messages themselves.
    bool served = ServeSends();
    queue->TakePosts(messages);
    QueueReadyFds();
    while (XPending(dpy) > 0) {
        XEvent event;
        XNextEvent(dpy, &event);
        HandleXEvent(event);
        // A window procedure called for the event may have left sends waiting.
        served = ServeSends() || served;
    }
    return served;
}

bool UiThread::Impl::Next(Message& message, bool remove) {
    // Priority: queued messages first, then WM_QUIT once the queue is empty, then due timers.
    Fill();
    if (!messages.empty()) {
        message = messages.front();
        if (remove) {
            messages.pop_front();
        }
    } else if (quitPending) {
        message = Message{};
        message.message = WM_QUIT;
        message.wParam = static_cast<WPARAM>(quitCode);
        message.time = NowMs();
        quitPending = !remove;
    } else if (const auto fired = timers.PopDue(NowMs())) {
        message = Message{};
        message.window = fired->window;
        message.message = WM_TIMER;
        message.wParam = fired->id;
        message.time = NowMs();
        if (!remove) {
            messages.push_front(message);
        }
    } else {
        return false;
    }
    // keyState follows the last removed input message; peeks leave it unchanged.
    if (remove && IsInputMessage(message.message)) {
        keyState = message.keyState;
    }
    return true;
}

int UiThread::Impl::TimerWait(int limitMs) const {
    // Returns a poll timeout, where -1 is infinite. With a timer due in 250 ms and a limit of 100
    // it gives 100, and with -1 it gives 250; an overdue timer gives 0. The distance is capped at
    // 2^30 so it fits an int.
    const auto due = timers.NextDue();
    if (!due) {
        return limitMs;
    }
    const uint64_t now = NowMs();
    const int untilDue =
        *due <= now ? 0 : static_cast<int>(std::min<uint64_t>(*due - now, 1u << 30));
    return limitMs < 0 ? untilDue : std::min(untilDue, limitMs);
}

bool UiThread::Impl::WaitForWork(int timeoutMs) {
    // The wake is cleared before the check, so a post after the check sets the fd again and poll
    // returns.
    queue->ClearWake();
    if (queue->HasWork()) {
        return true;
    }
    // Pending requests are flushed before sleeping. Events already read into Xlib's buffer leave
    // the socket unreadable, hence the XEventsQueued check.
    XFlush(dpy);
    if (XEventsQueued(dpy, QueuedAlready) > 0) {
        return true;
    }
    std::vector<pollfd> fds = {{ConnectionNumber(dpy), POLLIN, 0}, {queue->WakeFd(), POLLIN, 0}};
    for (const FdWatch& watch : fdWatches) {
        fds.push_back(pollfd{watch.fd, watch.events, 0});
    }
    // Returns false on timeout or poll error; callers loop either way.
    return poll(fds.data(), fds.size(), timeoutMs) > 0;
}

bool UiThread::Impl::AwaitReply(CrossThreadQueue& target, SendRecord& record, int timeoutMs) {
    const uint64_t deadline = timeoutMs >= 0 ? NowMs() + static_cast<uint64_t>(timeoutMs) : 0;
    bool bounded = timeoutMs >= 0;
    for (;;) {
        queue->ClearWake();
        // Sends to this thread are served and X events taken in (queued, not dispatched), so
        // that another thread's request to this one -- a send, or a clipboard request from
        // another connection -- is answered while we wait.
        Fill();
        // This is checked after Fill so a reply that arrived during it is seen. The result says
        // whether the target window existed.
        if (target.IsDone(&record)) {
            return record.delivered;
        }
        int wait = -1;
        if (bounded) {
            const uint64_t now = NowMs();
            if (now >= deadline) {
                // Withdraw succeeds only for a send the target has not started; that counts as a
                // timeout.
                if (target.Withdraw(&record)) {
                    return false;
                }
                bounded = false; // it has started: it must be waited for to its end
                continue;
            }
            // Fits an int because the deadline came from an int timeout.
            wait = static_cast<int>(deadline - now);
        }
        XFlush(dpy);
        // Events already buffered would not wake poll, so the loop goes back to Fill.
        if (XEventsQueued(dpy, QueuedAlready) > 0) {
            continue;
        }
        pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {queue->WakeFd(), POLLIN, 0}};
        // Only the X connection and the wake fd end this wait; fd watches and timers are picked up
        // only when one of them wakes it.
        poll(fds, 2, wait);
    }
}

void UiThread::Impl::Queue(const Message& message) {
    messages.push_back(message);
}

// Polls the watched fds without blocking. Each ready fd queues its configured message, with the
// revents in lParam.
void UiThread::Impl::QueueReadyFds() {
    if (fdWatches.empty()) {
        return;
    }
    std::vector<pollfd> fds;
    fds.reserve(fdWatches.size());
    for (const FdWatch& watch : fdWatches) {
        fds.push_back(pollfd{watch.fd, watch.events, 0});
    }
    if (poll(fds.data(), fds.size(), 0) <= 0) {
        return;
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) {
            continue;
        }
        const FdWatch& watch = fdWatches[i];
        // At most one message per watch waits in the queue, so an fd that stays readable does not
        // flood it. Any queued message with the same window, message and wParam counts, posted or
        // not.
        const bool queued = std::any_of(messages.begin(), messages.end(), [&](const Message& m) {
            return m.window == watch.window && m.message == watch.message &&
                   m.wParam == watch.wParam;
        });
        if (!queued) {
            Message ready;
            ready.window = watch.window;
            ready.message = watch.message;
            ready.wParam = watch.wParam;
            ready.lParam = fds[i].revents;
            ready.time = NowMs();
            messages.push_back(ready);
        }
    }
}

// Matches are collected and passed to discard only after the loop, so the handler never runs
// mid-iteration; unposted matches are dropped silently.
void UiThread::Impl::DropQueued(const std::function<bool(const Message&)>& select) {
    std::vector<Message> dropped;
    for (auto it = messages.begin(); it != messages.end();) {
        if (select(*it)) {
            dropped.push_back(*it);
            it = messages.erase(it);
        } else {
            ++it;
        }
    }
    for (const Message& message : dropped) {
        if (message.posted && discard) {
            discard(message);
        }
    }
}

// ---- UiThread: the loop -------------------------------------------------------------------------

bool UiThread::GetMessage(Message& msg) {
    // Blocks until Next yields a message, each wait bounded by the next due timer.
    while (!m_impl->Next(msg, true)) {
        m_impl->WaitForWork(m_impl->TimerWait(-1));
    }
    // msg is filled in either way; false means it is WM_QUIT.
    return msg.message != WM_QUIT;
}

bool UiThread::PeekMessage(Message& msg, bool remove) {
    return m_impl->Next(msg, remove);
}

bool UiThread::WaitMessage(int timeoutMs) {
    // Reports whether there is work without removing anything. Served sends, queued messages, a
    // pending quit or an overdue timer all count.
    const uint64_t deadline = timeoutMs >= 0 ? NowMs() + static_cast<uint64_t>(timeoutMs) : 0;
    for (;;) {
        const bool served = m_impl->Fill();
        const auto due = m_impl->timers.NextDue();
        if (served || !m_impl->messages.empty() || m_impl->quitPending ||
            (due && *due <= NowMs())) {
            return true;
        }
        int wait = -1;
        if (timeoutMs >= 0) {
            const uint64_t now = NowMs();
            if (now >= deadline) {
                return false;
            }
            wait = static_cast<int>(deadline - now);
        }
        // The wait is bounded by both the remaining timeout and the next timer.
        m_impl->WaitForWork(m_impl->TimerWait(wait));
    }
}

bool UiThread::TranslateMessage(const Message& msg) {
    // Only key-down messages carrying text produce characters. text is zero-terminated unless it
    // fills the array.
    if ((msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) || msg.text[0] == 0) {
        return false;
    }
    const uint32_t charMessage = msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    size_t count = 0;
    while (count < std::size(msg.text) && msg.text[count] != 0) {
        ++count;
    }
    // Front of the queue, in order: the characters come right after their key.
    for (size_t i = count; i-- > 0;) {
        // Pushing from last to first leaves the characters in text order at the front: for "ab",
        // 'b' goes in, then 'a'. Each copy keeps the key's window, time and keyState, with its
        // text emptied.
        Message character = msg;
        character.message = charMessage;
        character.wParam = msg.text[i];
        character.text[0] = 0;
        m_impl->messages.push_front(character);
    }
    return true;
}

LRESULT UiThread::DispatchMessage(const Message& msg) {
    // A WM_TIMER whose timer was killed after it was queued is ignored.
    if (msg.message == WM_TIMER && msg.window && !m_impl->timers.Exists(msg.window, msg.wParam)) {
        return 0;
    }
    return m_impl->CallProc(msg.window, msg.message, msg.wParam, msg.lParam);
}

void UiThread::PostQuitMessage(int exitCode) {
    // Only sets the flag; Next produces WM_QUIT once the queue is empty.
    m_impl->quitPending = true;
    m_impl->quitCode = exitCode;
}

void UiThread::SetDiscardHandler(std::function<void(const Message&)> handler) {
    m_impl->discard = std::move(handler);
}

void UiThread::CancelPendingSends() {
    m_impl->queue->CancelSends();
}

// ---- file descriptors ---------------------------------------------------------------------------

bool UiThread::WatchFd(int fd, short events, WindowId window, uint32_t message, WPARAM wParam) {
    if (fd < 0 || !m_impl->Find(window)) {
        return false;
    }
    // One watch per fd: re-watching replaces the old watch and drops its queued ready message.
    UnwatchFd(fd);
    m_impl->fdWatches.push_back(Impl::FdWatch{fd, events, window, message, wParam});
    return true;
}

void UiThread::UnwatchFd(int fd) {
    auto& watches = m_impl->fdWatches;
    const auto watch = std::find_if(watches.begin(), watches.end(),
                                    [fd](const Impl::FdWatch& w) { return w.fd == fd; });
    if (watch == watches.end()) {
        return;
    }
    const Impl::FdWatch ended = *watch;
    watches.erase(watch);
    // Unposted matches, such as those QueueReadyFds queues, are dropped; posted ones with the same
    // triple stay.
    m_impl->DropQueued([&](const Message& m) {
        return !m.posted && m.window == ended.window && m.message == ended.message &&
               m.wParam == ended.wParam;
    });
}

// ---- timers -------------------------------------------------------------------------------------

bool UiThread::SetTimer(WindowId window, uintptr_t id, uint32_t elapseMs) {
    // Timers, like fd watches, need an existing window.
    if (!m_impl->Find(window)) {
        return false;
    }
    m_impl->timers.Set(window, id, elapseMs, NowMs());
    return true;
}

bool UiThread::KillTimer(WindowId window, uintptr_t id) {
    if (!m_impl->timers.Kill(window, id)) {
        return false;
    }
    // WM_TIMER messages already queued for this timer go too; posted ones among them reach the
    // discard handler.
    m_impl->DropQueued([&](const Message& m) {
        return m.window == window && m.message == WM_TIMER && m.wParam == id;
    });
    return true;
}

} // namespace BrimbleUI::ws
