/*
 * Keeps, for each UI thread, the list of its top-level hosts and its connection to the window
 * system, and runs the pump step that every loop of the library shares. Hosts join through AddHost
 * and leave through RemoveHost at WM_DESTROY. Bury moves their objects to a dead list at
 * WM_NCDESTROY, and they are deleted only when no walk over the hosts is running (m_depth) and no
 * procedure of that host is running (ProcDepth). While ForEachHost walks the list, a removal nulls
 * its slot instead of erasing it, and Compact drops the nulls afterwards. Dispatch offers each
 * message to the hosts' translate filters before it translates and dispatches it.
 */
#include "ui/framework/ThreadWindows.h"

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/FrameWnd.h"
#include "ui/framework/HostMessages.h"
#include "ui/framework/SystemKernel.h"
#include "ui/framework/WndKernel.h"
#include "ui/resources/UiLog.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// Ends with the thread: its windows and display connection go on the thread that made them.
thread_local std::unique_ptr<ThreadWindows> t_windows;

// Both ends of the mouse message range count.
bool IsMouseMessage(std::uint32_t message) {
    return message >= ws::WM_MOUSEFIRST && message <= ws::WM_MOUSELAST;
}

} // namespace

// When create is false and the thread has no record yet, this returns null without opening
// anything. A failed open leaves t_windows null, so a later call with create set tries again.
ThreadWindows* ThreadWindows::Current(bool create) {
    if (t_windows == nullptr && create) {
        std::unique_ptr<ws::UiThread> ui = ws::UiThread::Create();
        if (ui == nullptr) {
            UiLog("cannot open the display");
            return nullptr;
        }
        t_windows.reset(new ThreadWindows(std::move(ui)));
    }
    return t_windows.get();
}

ThreadWindows::ThreadWindows(std::unique_ptr<ws::UiThread> ui)
    : m_ui(std::move(ui)), m_id(std::this_thread::get_id()) {
    // Posted node messages that can no longer be delivered still hold a node reference.
    m_ui->SetDiscardHandler([](const ws::Message& message) {
        // Only posted records carry lParam 1, and each one owns a heap record and a node
        // reference. Sent records (lParam 0) live on the sender's stack, so they are left alone
        // here.
        if (message.message == kMarshalMessage && message.lParam == 1) {
            auto* record = reinterpret_cast<MessageRecord*>(message.wParam);
            record->node->Release();
            delete record;
        }
    });
}

ThreadWindows::~ThreadWindows() {
    // The hook goes first, while the connection it was installed on still exists.
    EnableMouseHook(false);
    // Windows still open now are closed without their procedures running.
    m_ui.reset();
    // Live and buried hosts are both owned here, and each one is deleted exactly once.
    for (CFrameWnd* host : m_hosts) {
        delete host;
    }
    for (CFrameWnd* host : m_dead) {
        delete host;
    }
}

void ThreadWindows::AddHost(CFrameWnd* host) {
    // Null slots count as empty. A list that holds only slots nulled during a walk still makes the
    // next host the main one.
    const bool empty = std::none_of(m_hosts.begin(), m_hosts.end(),
                                    [](const CFrameWnd* h) { return h != nullptr; });
    if (empty) {
        m_mainHost = host;
    }
    m_hosts.push_back(host);
}

void ThreadWindows::RemoveHost(CFrameWnd* host) {
    auto entry = std::find(m_hosts.begin(), m_hosts.end(), host);
    if (entry == m_hosts.end()) {
        return;
    }
    // Inside ForEachHost the visitor's index loop is still running, so the slot is nulled instead
    // of erased; erasing it would shift the hosts after it and one would be skipped.
    if (m_depth > 0) {
        *entry = nullptr;
    } else {
        m_hosts.erase(entry);
    }
    if (host == m_mainHost) {
        m_mainHost = nullptr;
    }
    // Only non-null slots count. Example: with hosts {main (hidden, no root), popup}, removing the
    // popup leaves live = {main}. Main is destroyed, that destruction calls RemoveHost again, live
    // becomes empty, and WM_QUIT is posted.
    std::vector<CFrameWnd*> live;
    std::copy_if(m_hosts.begin(), m_hosts.end(), std::back_inserter(live),
                 [](const CFrameWnd* h) { return h != nullptr; });
    if (live.empty()) {
        m_ui->PostQuitMessage(0);
    } else if (live.size() == 1 && live[0] == m_mainHost && m_mainHost->Root() == nullptr) {
        // The main window was waiting, hidden, for the others to go.
        m_mainHost->DestroyWindow();
    }
}

// Null slots are ignored, so an empty list also gives true.
bool ThreadWindows::IsOnlyHost(const CFrameWnd* host) const {
    return std::all_of(m_hosts.begin(), m_hosts.end(),
                       [host](const CFrameWnd* h) { return h == nullptr || h == host; });
}

void ThreadWindows::Bury(CFrameWnd* host) {
    m_dead.push_back(host);
    CollectDeadHosts();
}

void ThreadWindows::CollectDeadHosts() {
    // Deletion waits while a walk is running; it is tried again at the end of ForEachHost and
    // after each Dispatch.
    if (m_depth > 0) {
        return;
    }
    // Hosts still inside a procedure stay at the front in their order, and the idle tail is
    // deleted. The tail is erased from m_dead before any delete, so m_dead never holds a deleted
    // host.
    auto idle = std::stable_partition(m_dead.begin(), m_dead.end(),
                                      [](const CFrameWnd* host) { return host->ProcDepth() > 0; });
    std::vector<CFrameWnd*> gone(idle, m_dead.end());
    m_dead.erase(idle, m_dead.end());
    for (CFrameWnd* host : gone) {
        delete host;
    }
}

void ThreadWindows::Compact() {
    // Skipped during a walk; the walk itself calls this when it ends.
    if (m_depth == 0) {
        m_hosts.erase(std::remove(m_hosts.begin(), m_hosts.end(), nullptr), m_hosts.end());
    }
}

bool ThreadWindows::OfferToFilters(const ws::Message& message) {
    std::uint32_t libraryMessage = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // A message the translator maps to nothing is not offered to any filter.
    if (CBrimbleApp::Instance().MessageTranslate()->Translate(
            message.message, message.wParam, message.lParam, libraryMessage, wParam, lParam) == 0) {
        return false;
    }
    bool eaten = false;
    ForEachHost([&](CFrameWnd* host) {
        // The first host whose filters eat the message ends the offer. Hosts that are no longer
        // alive are passed over.
        if (eaten || !host->IsAlive()) {
            return;
        }
        LPARAM offered = lParam;
        if (IsMouseMessage(message.message)) {
            // Mouse messages only go to the filters of the window they are for, with the point
            // on the screen (the wheel's already is).
            if (message.window != host->Window()) {
                return;
            }
            if (message.message != ws::WM_MOUSEWHEEL) {
                // Example: client point (10,20) in a window whose client origin is at screen
                // (100,200) is offered as (110,220).
                const POINT screen =
                    m_ui->ClientToScreen(host->Window(), POINT{LParamX(lParam), LParamY(lParam)});
                offered = MakeLParam(screen.x, screen.y);
            }
        }
        eaten = host->OfferToFilters(libraryMessage, wParam, offered);
    });
    return eaten;
}

void ThreadWindows::Dispatch(const ws::Message& message) {
    // An eaten message is neither translated nor dispatched. Buried hosts are collected after each
    // step either way.
    if (!OfferToFilters(message)) {
        m_ui->TranslateMessage(message);
        m_ui->DispatchMessage(message);
    }
    CollectDeadHosts();
}

bool ThreadWindows::RunNestedLoop(const std::function<bool()>& done) {
    while (!done()) {
        ws::Message message;
        // The first peek leaves the message queued, so WM_QUIT can be seen without being taken.
        // With nothing queued, the loop blocks with no timeout (-1) and then checks done again.
        if (!m_ui->PeekMessage(message, false)) {
            m_ui->WaitMessage(-1);
            continue;
        }
        // The second peek removes the message. When that removal fails, the loop also reports
        // false.
        if (message.message == ws::WM_QUIT || !m_ui->PeekMessage(message, true)) {
            return false;
        }
        Dispatch(message);
    }
    return true;
}

void ThreadWindows::EnableMouseHook(bool enable) {
    // Calls that repeat the current state do nothing. m_hookInstalled records whether installing
    // succeeded, so a failed install is tried again on the next enable.
    if (enable && !m_hookInstalled) {
        m_hookInstalled = m_ui->InstallMouseHook(this);
    } else if (!enable && m_hookInstalled) {
        m_ui->RemoveMouseHook();
        m_hookInstalled = false;
    }
}

void ThreadWindows::OnGlobalMouseButton(std::uint32_t message, POINT screenPoint) {
    // Runs on this thread; NotifyMouseActions picks out the registered nodes of the calling
    // thread.
    static_cast<CSystemKernel*>(CBrimbleApp::Instance().SystemKernel())
        ->NotifyMouseActions(message, screenPoint);
}

} // namespace BrimbleUI
