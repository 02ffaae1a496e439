#include "app/module/UiInbox.h"

#include <utility>

namespace quarrow {

void UiInbox::Attach(BrimbleUI::IWindow* window, std::uint32_t wakeMessage) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_window = window;
    m_wakeMessage = wakeMessage;
    m_wakePosted = false;
}

void UiInbox::Detach() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_window = nullptr;
        dropped.swap(m_tasks);
    }
}

bool UiInbox::Post(std::function<void()> task) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_window == nullptr || m_tasks.size() >= m_bound) {
        return false;
    }
    m_tasks.push_back(std::move(task));
    // One wake message at a time: the UI thread runs everything that waits when it arrives. The
    // post happens under the lock, so Detach cannot let the window go while it is under way.
    if (!m_wakePosted) {
        m_wakePosted = m_window->PostMessageW(m_wakeMessage, 0, 0) != 0;
    }
    return true;
}

void UiInbox::RunPending() {
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        tasks.swap(m_tasks);
        m_wakePosted = false;
    }
    for (auto& task : tasks) {
        task();
    }
}

} // namespace quarrow
