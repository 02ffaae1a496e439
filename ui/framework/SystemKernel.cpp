/*
 * Creates window nodes with their host windows, runs the thread's message loop, and keeps a list
 * of nodes that want to hear of mouse actions outside themselves. A top-level node gets a new host
 * window built from its style flags; a child shares its parent's host. The mouse-action list is
 * shared across threads under m_lock. Each thread's mouse hook is enabled on registration and
 * disabled once no registered node answers IsUiThread.
 */
#include "ui/framework/SystemKernel.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/FrameWnd.h"
#include "ui/framework/HostIcons.h"
#include "ui/framework/ThreadWindows.h"
#include "ui/framework/WndClassRegistry.h"
#include "ui/framework/WndKernel.h"
#include "ui/resources/UiLog.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

ws::WindowOptions HostOptions(ws::UiThread& ui, std::uint32_t style, RECT rect, IWindow* owner,
                              bool popup) {
    if ((style & UIWS_CENTERPOS) != 0) {
        const RECT screen = ui.ScreenRect();
        const int width = rect.right - rect.left;
        const int height = rect.bottom - rect.top;
        // Example: on a screen 1920 wide, a rectangle from 0 to 800 gets left (1920 + 0 - 800) / 2
        // = 560 and right 1360.
        rect.left = (RectWidth(screen) + rect.left - rect.right) / 2;
        rect.top = (RectHeight(screen) - height) / 2;
        rect.right = rect.left + width;
        rect.bottom = rect.top + height;
    }
    ws::WindowOptions options;
    options.rect = rect;
    // A popup request takes precedence over UIWS_NOAPPWND.
    options.kind = popup                          ? ws::WindowKind::Popup
                   : (style & UIWS_NOAPPWND) != 0 ? ws::WindowKind::Tool
                                                  : ws::WindowKind::Normal;
    options.topMost = (style & UIWS_TOPMOST) != 0;
    options.minimized = (style & UIWS_MINSIZE) != 0;
    CWndKernel* ownerNode = AsKernel(owner);
    // An owner counts only when it is a node with a host; the new window is then owned by that
    // host's window.
    if (ownerNode != nullptr && ownerNode->Host() != nullptr) {
        options.owner = ownerNode->Host()->Window();
    }
    return options;
}

} // namespace

IWindow* CSystemKernel::CreateWnd(IWindow* parent, WndClass cls, unsigned long style,
                                  IMessageFilter* ownerFilter, const char16_t* name,
                                  const RECT* rect, IWindow* owner) {
    return Create(parent, cls, static_cast<std::uint32_t>(style), ownerFilter, name, rect, owner,
                  false);
}

IWindow* CSystemKernel::CreatePopup(WndClass cls, std::uint32_t style, IMessageFilter* ownerFilter,
                                    const char16_t* name, const RECT& rect, IWindow* owner) {
    return Create(nullptr, cls, style, ownerFilter, name, &rect, owner, true);
}

IWindow* CSystemKernel::Create(IWindow* parent, WndClass cls, std::uint32_t style,
                               IMessageFilter* ownerFilter, const char16_t* name, const RECT* rect,
                               IWindow* owner, bool popup) {
    CWndKernel* parentNode = AsKernel(parent);
    // A child needs a parent node that still has a host and is being created on that parent's UI
    // thread.
    if (parent != nullptr &&
        (parentNode == nullptr || parentNode->Host() == nullptr || !parentNode->IsUiThread())) {
        UiLog("a child window needs a live parent on the parent's thread");
        return nullptr;
    }
    // A top-level window needs a rectangle; a child without one starts at 0, 0, 0, 0.
    if (parent == nullptr && rect == nullptr) {
        return nullptr;
    }
    CWndKernel* node = CreateNodeOfClass(cls);
    if (node == nullptr) {
        return nullptr;
    }
    ThreadWindows* thread = ThreadWindows::Current(true);
    if (thread == nullptr) {
        node->Release();
        return nullptr;
    }
    // Children share the parent's host; only a top-level node gets a new one.
    CFrameWnd* host = parentNode != nullptr ? parentNode->Host() : nullptr;
    RECT placed = rect != nullptr ? *rect : RECT{0, 0, 0, 0};
    if (host == nullptr) {
        const ws::WindowOptions options = HostOptions(thread->Ui(), style, placed, owner, popup);
        host = CFrameWnd::Create(*thread, options);
        if (host == nullptr) {
            UiLog("cannot create a host window");
            node->Release();
            return nullptr;
        }
        SetHostIcons(*host);
        // The top-level node fills its host, placed at 0, 0 with the size of the rectangle after
        // any centering.
        placed = RECT{0, 0, RectWidth(options.rect), RectHeight(options.rect)};
    }
    // Order: attach to the host and the tree, OnCreated, then WM_CREATE and a first WM_SIZE
    // delivered directly, and finally show.
    node->Attach(host, parentNode, ownerFilter, name, style, placed);
    node->OnCreated();
    node->Deliver(WM_CREATE, 0, reinterpret_cast<LPARAM>(static_cast<IWindow*>(node)));
    node->Deliver(WM_SIZE, 0, 0);
    node->ShowWindow(1, 0);
    return node;
}

int CSystemKernel::Run() {
    // Returns -1 when the calling thread has no windows state; otherwise it loops until GetMessage
    // reports the end and returns the last message's wParam.
    ThreadWindows* thread = ThreadWindows::Current(false);
    if (thread == nullptr) {
        return -1;
    }
    ws::Message message;
    while (thread->Ui().GetMessage(message)) {
        thread->Dispatch(message);
    }
    return static_cast<int>(message.wParam);
}

int CSystemKernel::RegisterMouseAction(CWndKernel* node) {
    ThreadWindows* thread = ThreadWindows::Current(false);
    if (thread == nullptr) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // A node registered twice is kept once; the hook is enabled on every call, outside the
        // lock.
        if (std::find(m_mouseActions.begin(), m_mouseActions.end(), node) == m_mouseActions.end()) {
            m_mouseActions.push_back(node);
        }
    }
    thread->EnableMouseHook(true);
    return 1;
}

int CSystemKernel::UnregisterMouseAction(CWndKernel* node) {
    bool othersOnThisThread = false;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_mouseActions.erase(std::remove(m_mouseActions.begin(), m_mouseActions.end(), node),
                             m_mouseActions.end());
        // The hook stays on while any remaining node answers IsUiThread; it is switched off
        // outside the lock.
        othersOnThisThread = std::any_of(m_mouseActions.begin(), m_mouseActions.end(),
                                         [](CWndKernel* other) { return other->IsUiThread(); });
    }
    ThreadWindows* thread = ThreadWindows::Current(false);
    if (thread != nullptr && !othersOnThisThread) {
        thread->EnableMouseHook(false);
    }
    return 1;
}

void CSystemKernel::NotifyMouseActions(std::uint32_t message, POINT screenPoint) {
    // Targets are copied and referenced under the lock and served after it is released, so a
    // handler can register or unregister without locking the non-recursive mutex again.
    std::vector<CWndKernel*> targets;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (CWndKernel* node : m_mouseActions) {
            if (node->IsUiThread()) {
                node->AddRef();
                targets.push_back(node);
            }
        }
    }
    for (CWndKernel* node : targets) {
        RECT window{};
        node->GetWindowRect(&window);
        // Only nodes the pointer is outside of are told; the message is posted with the point in
        // that node's client coordinates, which then lie outside its client area.
        if (!RectContains(window, screenPoint)) {
            POINT client = screenPoint;
            node->ScreenToClient(&client);
            node->PostMessageW(message, 0, MakeLParam(client.x, client.y));
        }
        node->Release();
    }
}

} // namespace BrimbleUI
