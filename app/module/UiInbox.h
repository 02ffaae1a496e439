#pragma once

// Work that other threads hand to the UI thread. Engine callbacks, the tray's thread and the
// dialog helpers never touch the window: they post a task here, and the UI thread runs it when
// the wake message posted to the window arrives. Posting never waits for the UI thread.
//
// Thread rules: Attach, Detach and RunPending on the UI thread; Post from any thread.

#include "BrimbleUI/BrimbleWindow.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace quarrow {

class UiInbox {
public:
    // At most `bound` tasks wait; more are refused.
    explicit UiInbox(size_t bound) : m_bound(bound) {}

    // From now on a post wakes `window` with `wakeMessage` (no parameters).
    void Attach(BrimbleUI::IWindow* window, std::uint32_t wakeMessage);
    // Later posts are refused and waiting tasks are dropped; call before the window goes.
    void Detach();
    // Queues a task; false when detached or full (the task is dropped).
    bool Post(std::function<void()> task);
    // Runs the tasks waiting now, in the order they were posted.
    void RunPending();

private:
    std::mutex m_lock;
    std::deque<std::function<void()>> m_tasks;
    BrimbleUI::IWindow* m_window = nullptr;
    std::uint32_t m_wakeMessage = 0;
    bool m_wakePosted = false;
    const size_t m_bound;
};

} // namespace quarrow
