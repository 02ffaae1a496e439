#pragma once

#include "ui/platform/WindowSystem.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace BrimbleUI {

class CFrameWnd;

// The hosts of one UI thread and that thread's connection to the window system. Made with the
// thread's first top-level window, destroyed when the thread ends.
class ThreadWindows final : public ws::IMouseHook {
public:
    // The calling thread's record; made on first use when `create` is set (null when the display
    // cannot be opened).
    static ThreadWindows* Current(bool create);

    ThreadWindows(const ThreadWindows&) = delete;
    ThreadWindows& operator=(const ThreadWindows&) = delete;
    ~ThreadWindows();

    ws::UiThread& Ui() { return *m_ui; }
    std::thread::id Id() const { return m_id; }
    CFrameWnd* MainHost() const { return m_mainHost; }

    // The first host added to an empty list becomes the main host.
    void AddHost(CFrameWnd* host);
    // At the host window's WM_DESTROY. The loop ends (WM_QUIT 0) with the last host; a main
    // host without root that is left alone goes as well.
    void RemoveHost(CFrameWnd* host);
    // At the host window's WM_NCDESTROY: the object goes once nothing runs inside it.
    void Bury(CFrameWnd* host);
    bool IsOnlyHost(const CFrameWnd* host) const;
    void CollectDeadHosts();

    // Calls `visit` for each live host in list order; hosts may come and go meanwhile.
    template <typename Visit> void ForEachHost(Visit&& visit);

    // Offers a message to the translate filters of the thread's hosts; true when one ate it.
    bool OfferToFilters(const ws::Message& message);
    // Filters, then translation and dispatch: one step of every loop of the library.
    void Dispatch(const ws::Message& message);
    // A loop inside the thread's loop (modal windows, menus): dispatches until `done` holds,
    // blocked in the pump while there is nothing to do. False when WM_QUIT arrived first; it
    // stays queued for the loop outside.
    bool RunNestedLoop(const std::function<bool()>& done);

    // The global mouse hook, installed while a node of this thread has registered mouse actions.
    void EnableMouseHook(bool enable);
    void OnGlobalMouseButton(std::uint32_t message, POINT screenPoint) override;

private:
    explicit ThreadWindows(std::unique_ptr<ws::UiThread> ui);
    void Compact();

    std::unique_ptr<ws::UiThread> m_ui;
    std::thread::id m_id;
    CFrameWnd* m_mainHost = nullptr;
    std::vector<CFrameWnd*> m_hosts;
    std::vector<CFrameWnd*> m_dead;
    int m_depth = 0;
    bool m_hookInstalled = false;
};

template <typename Visit> void ThreadWindows::ForEachHost(Visit&& visit) {
    ++m_depth;
    for (size_t i = 0; i < m_hosts.size(); ++i) {
        if (m_hosts[i] != nullptr) {
            visit(m_hosts[i]);
        }
    }
    --m_depth;
    Compact();
    CollectDeadHosts();
}

} // namespace BrimbleUI
