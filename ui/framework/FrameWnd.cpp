/*
 * Hosts a tree of window nodes inside one window-system window and routes that window's messages
 * to the nodes. WindowProc counts nested entries and hands each message to HandleMessage, which
 * deals with host-level cases itself: size, close, destroy, focus, capture, mouse leave, and
 * moving or sizing by hit test. It passes the rest through the app's translator to Dispatch.
 * Dispatch sends mouse input to the capturing node or down the tree by hit test, keys to the
 * focused node, and marshalled node messages and node timers to their targets. The host keeps raw
 * links to its hover, focus, capture and caret nodes and to timer owners, which ForgetNode clears
 * for a node that is going away; deleting the host itself waits until the outermost WindowProc
 * returns.
 */
#include "ui/framework/FrameWnd.h"

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/NodeRef.h"
#include "ui/framework/ThreadWindows.h"
#include "ui/framework/WndKernel.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

bool IsMouse(std::uint32_t message) {
    return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST;
}
bool IsKey(std::uint32_t message) {
    return message >= WM_KEYFIRST && message <= WM_KEYLAST;
}
// Relies on the sizing hit-test codes running contiguously from HTLEFT to HTBOTTOMRIGHT; HTCAPTION
// and HTCLIENT fall outside that range.
bool IsSizingCode(LRESULT code) {
    return code >= HTLEFT && code <= HTBOTTOMRIGHT;
}

ws::Cursor SizingCursor(LRESULT code) {
    switch (code) {
    case HTLEFT:
    case HTRIGHT:
        return ws::Cursor::SizeWE;
    case HTTOP:
    case HTBOTTOM:
        return ws::Cursor::SizeNS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return ws::Cursor::SizeNWSE;
    default:
        break;
    }
    // HTTOPRIGHT and HTBOTTOMLEFT, and any other code, end up here with the diagonal NE-SW
    // pointer.
    return ws::Cursor::SizeNESW;
}

} // namespace

// Node timer ids start at kFirstNodeTimer, so they never equal the host's own repaint and caret
// timer ids.
CFrameWnd::CFrameWnd(ThreadWindows& thread) : m_thread(thread), m_nextTimer(kFirstNodeTimer) {}

CFrameWnd* CFrameWnd::Create(ThreadWindows& thread, const ws::WindowOptions& options) {
    auto* host = new CFrameWnd(thread);
    // The host is passed in as the window procedure, so messages sent while the window is being
    // created already reach it, before AddHost registers it with the thread.
    host->m_window = thread.Ui().CreateWindow(options, host);
    if (host->m_window == 0) {
        delete host;
        return nullptr;
    }
    // Holds the width and height in left and top, with right and bottom at zero.
    host->m_dirty = RECT{RectWidth(options.rect), RectHeight(options.rect), 0, 0};
    thread.AddHost(host);
    return host;
}

CFrameWnd::~CFrameWnd() {
    DropBackBuffer();
}

ws::UiThread& CFrameWnd::Ui() const {
    return m_thread.Ui();
}

void CFrameWnd::DestroyWindow() {
    // After WM_DESTROY the window id is stale, so this call does nothing.
    if (m_alive) {
        Ui().DestroyWindow(m_window);
    }
}

void CFrameWnd::ForgetNode(CWndKernel* node) {
    if (m_hover == node) {
        m_hover = nullptr;
    }
    if (m_focus == node) {
        m_focus = nullptr;
    }
    if (m_capture == node) {
        m_capture = nullptr;
    }
    if (m_caret.owner == node) {
        HideCaret();
    }
    // Timers owned by the node are erased while iterating, using the iterator erase returns; the
    // system timer is killed only while the window still exists.
    for (auto timer = m_timers.begin(); timer != m_timers.end();) {
        if (timer->second == node) {
            if (m_alive) {
                Ui().KillTimer(m_window, timer->first);
            }
            timer = m_timers.erase(timer);
        } else {
            ++timer;
        }
    }
}

// ---- focus and capture --------------------------------------------------------------------------

IWindow* CFrameWnd::GetFocus() const {
    // Focus is reported only while this host is the active window; m_focus itself survives
    // deactivation.
    return m_alive && Ui().GetActiveWindow() == m_window ? m_focus : nullptr;
}

// node is dereferenced without a null check, so callers pass a real node. Returns the previously
// focused node.
IWindow* CFrameWnd::SetFocus(CWndKernel* node) {
    if (node == m_focus) {
        return node;
    }
    if (m_alive && Ui().GetActiveWindow() != m_window) {
        Ui().SetForegroundWindow(m_window);
    }
    CWndKernel* previous = m_focus;
    // m_focus is switched before either notification, so a handler that calls GetFocus already
    // sees the new node; each message's lParam names the other party of the change.
    m_focus = node;
    if (previous != nullptr) {
        previous->SendMessageW(WM_KILLFOCUS, 0,
                               reinterpret_cast<LPARAM>(static_cast<IWindow*>(node)));
    }
    node->SendMessageW(WM_SETFOCUS, 0, reinterpret_cast<LPARAM>(static_cast<IWindow*>(previous)));
    return previous;
}

IWindow* CFrameWnd::GetCapture() const {
    // Capture is reported only while the window system's capture is this window.
    return m_alive && Ui().GetCapture() == m_window ? m_capture : nullptr;
}

// The system capture is taken again on every call, even for the node that already holds it;
// WM_CAPTURECHANGED goes to the old node only when the holder changes.
IWindow* CFrameWnd::SetCapture(CWndKernel* node) {
    if (m_alive) {
        Ui().SetCapture(m_window);
    }
    CWndKernel* previous = m_capture;
    if (node != m_capture) {
        m_capture = node;
        if (previous != nullptr) {
            previous->SendMessageW(WM_CAPTURECHANGED, 0,
                                   reinterpret_cast<LPARAM>(static_cast<IWindow*>(node)));
        }
    }
    return previous;
}

int CFrameWnd::ReleaseCapture() {
    // Cleared before the system release, so if the window system reports the change, the
    // WM_CAPTURECHANGED case finds no node to notify.
    m_capture = nullptr;
    return m_alive && Ui().ReleaseCapture() ? 1 : 0;
}

// ---- translate filters and timers ---------------------------------------------------------------

int CFrameWnd::AddTranslateFilter(ITranslateFilter* filter) {
    // Null is refused with 0; adding a filter twice keeps one entry and still returns 1.
    if (filter == nullptr) {
        return 0;
    }
    if (std::find(m_filters.begin(), m_filters.end(), filter) == m_filters.end()) {
        m_filters.push_back(filter);
    }
    return 1;
}

void CFrameWnd::RemoveTranslateFilter(ITranslateFilter* filter) {
    const auto entry = std::find(m_filters.begin(), m_filters.end(), filter);
    if (entry == m_filters.end()) {
        return;
    }
    // A call in progress continues with the filter after the current one.
    if (entry - m_filters.begin() <= m_filterIndex) {
        // Example: filters A, B, C with B running at index 1. Removing A or B sets the index to 0,
        // and after the erase the loop's increment lands on index 1, which is now C. Outside a
        // call the index is -1 and never moves.
        --m_filterIndex;
    }
    m_filters.erase(entry);
}

bool CFrameWnd::OfferToFilters(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    // The index is saved and restored, so a filter that re-enters OfferToFilters does not disturb
    // the outer walk.
    const int outer = m_filterIndex;
    bool eaten = false;
    // The index lives in a member so that RemoveTranslateFilter can adjust it while a filter runs;
    // the first nonzero PreTranslate stops the walk.
    for (m_filterIndex = 0; m_filterIndex < static_cast<int>(m_filters.size()); ++m_filterIndex) {
        if (m_filters[static_cast<size_t>(m_filterIndex)]->PreTranslate(message, wParam, lParam) !=
            0) {
            eaten = true;
            break;
        }
    }
    m_filterIndex = outer;
    return eaten;
}

unsigned CFrameWnd::SetNodeTimer(CWndKernel* node, unsigned elapseMs) {
    if (!m_alive) {
        return 0;
    }
    // The id is used up even when the system refuses the timer and 0 is returned.
    const unsigned id = m_nextTimer++;
    if (!Ui().SetTimer(m_window, id, elapseMs)) {
        return 0;
    }
    // The map links each system timer id to its node, so Dispatch can route UIM_TIMER and
    // ForgetNode can kill the timer.
    m_timers[id] = node;
    return id;
}

int CFrameWnd::KillNodeTimer(unsigned id) {
    const auto timer = m_timers.find(id);
    if (timer != m_timers.end()) {
        if (m_alive) {
            Ui().KillTimer(m_window, id);
        }
        m_timers.erase(timer);
    }
    // Unknown ids are ignored; the result is 1 in every case.
    return 1;
}

// ---- the window procedure -----------------------------------------------------------------------

LRESULT CFrameWnd::WindowProc(ws::WindowId /*window*/, std::uint32_t message, WPARAM wParam,
                              LPARAM lParam) {
    // The depth counts nested WindowProc calls on this host, including the ones HandleHitTest
    // makes and the ones from handlers that send to the window.
    ++m_procDepth;
    const LRESULT result = HandleMessage(message, wParam, lParam);
    --m_procDepth;
    // The host may have been buried while it ran: it goes now, and is not touched again.
    if (m_procDepth == 0) {
        m_thread.CollectDeadHosts();
    }
    return result;
}

LRESULT CFrameWnd::HandleMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kInvokeMessage:
        (*reinterpret_cast<UiCall*>(wParam))();
        return 0;
    case ws::WM_TIMER:
        // Only the host's own timer ids are handled here; any other id falls through and reaches
        // the nodes as UIM_TIMER.
        if (wParam == kRepaintTimer) {
            RepaintNow(255);
            return 0;
        }
        if (wParam == kCaretTimer) {
            CaretBlink();
            return 0;
        }
        break;
    case ws::WM_SIZE:
        if (m_root != nullptr) {
            RECT window{};
            Ui().GetWindowRect(m_window, window);
            // m_sizing stays set for the whole resize, and the back buffer is dropped so the next
            // render allocates one at the new size.
            m_sizing = true;
            DropBackBuffer();
            m_root->SetRect(RECT{0, 0, RectWidth(window), RectHeight(window)});
            // root is held in a local because a handler of WM_SIZE may replace or clear m_root,
            // which is checked again before the repaint.
            CWndKernel* root = m_root;
            root->SendMessageW(WM_SIZE, wParam, lParam);
            m_sizing = false;
            if (m_root != nullptr && m_root->IsWindowVisible() != 0) {
                RepaintNow(255);
            }
        }
        break;
    case ws::WM_MOUSEMOVE:
    case ws::WM_LBUTTONDOWN:
    case ws::WM_LBUTTONUP:
    case ws::WM_LBUTTONDBLCLK:
        // HandleHitTest returns true when the press was used to move, size or maximize the host;
        // otherwise the message goes on to Dispatch and the nodes.
        if (m_root != nullptr && HandleHitTest(message, lParam)) {
            return 0;
        }
        break;
    case ws::WM_CLOSE:
        if (m_root != nullptr) {
            // The close request is posted to the root and 0 is returned, so the default procedure
            // does not destroy the window; the root decides.
            m_root->PostMessageW(UIM_CLOSE, 0, 0);
        }
        return 0;
    case ws::WM_WINDOWPOSCHANGED: {
        const auto* position = reinterpret_cast<const ws::WindowPos*>(lParam);
        // Only real moves are forwarded (SWP_NOMOVE clear); the message then still falls through
        // to Dispatch and the default procedure.
        if (m_root != nullptr && position != nullptr && (position->flags & ws::SWP_NOMOVE) == 0) {
            m_root->SendMessageW(WM_WINDOWPOSCHANGED, 0, 0);
        }
        break;
    }
    case ws::WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<ws::MinMaxInfo*>(lParam);
        if (m_root != nullptr && limits != nullptr) {
            // Only the minimum track size is set, from the root; all other limits keep the window
            // system's values.
            limits->minTrackSize = POINT{m_root->MinWidth(), m_root->MinHeight()};
        }
        break;
    }
    case ws::WM_MOUSELEAVE:
        // Tracking ends with this message, so the next WM_MOUSEMOVE arms it again in
        // HandleHitTest; m_hover is cleared before the send, so re-entrant code sees no hover.
        m_tracking = false;
        if (m_hover != nullptr) {
            CWndKernel* hover = m_hover;
            m_hover = nullptr;
            hover->SendMessageW(WM_MOUSELEAVE, 0, 0);
        }
        return 0;
    case ws::WM_DESTROY:
        // From here on, calls into the window system are skipped; the host leaves the thread's
        // list but is not deleted yet.
        m_alive = false;
        DropBackBuffer();
        m_thread.RemoveHost(this);
        return 0;
    case ws::WM_NCDESTROY:
        // Bury defers deletion; CollectDeadHosts frees the host only once the outermost WindowProc
        // returns.
        m_thread.Bury(this);
        return 0;
    case ws::WM_SETFOCUS:
    case ws::WM_KILLFOCUS:
        if (m_focus != nullptr) {
            // A window-level activation change reaches the focused node with lParam 0, unlike the
            // node-to-node changes SetFocus makes.
            m_focus->SendMessageW(message, 0, 0);
        }
        return 0;
    case ws::WM_CAPTURECHANGED:
        if (m_capture != nullptr) {
            CWndKernel* capture = m_capture;
            m_capture = nullptr;
            capture->SendMessageW(WM_CAPTURECHANGED, 0, 0);
        }
        return 0;
    default:
        break;
    }
    LRESULT result = 0;
    if (Dispatch(message, wParam, lParam, result)) {
        return result;
    }
    // Unhandled messages reach the default procedure only while the window exists; after
    // WM_DESTROY they return 0.
    return m_alive ? Ui().DefWindowProc(m_window, message, wParam, lParam) : 0;
}

bool CFrameWnd::Dispatch(std::uint32_t message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    std::uint32_t libraryMessage = 0;
    WPARAM w = 0;
    LPARAM l = 0;
    // Messages the translator rejects never reach any node.
    if (CBrimbleApp::Instance().MessageTranslate()->Translate(message, wParam, lParam,
                                                              libraryMessage, w, l) == 0) {
        return false;
    }
    // Node messages are delivered (or dropped) even after the root went: they hold references.
    if (libraryMessage == UIM_DISPATCH) {
        // l equal to 1 marks a posted record, which is deleted here after delivery, while a sent
        // record is left to its sender; in both cases the node gets one Release.
        auto* record = reinterpret_cast<MessageRecord*>(w);
        CWndKernel* node = record->node;
        if (record->message == kDestroyNodeRequest) {
            node->Destroy();
            result = 0;
        } else {
            // A node that has lost its host gets no delivery, and the result is 0.
            result = node->Host() != nullptr
                         ? node->Deliver(record->message, record->wParam, record->lParam)
                         : 0;
        }
        if (l == 1) {
            delete record;
        }
        node->Release();
        return true;
    }
    // Without a root, timers, input and dropped files are left to the default procedure.
    if (m_root == nullptr) {
        return false;
    }
    if (libraryMessage == UIM_TIMER) {
        // A timer killed after its message was queued has no entry, but the message is still
        // reported as handled.
        const auto timer = m_timers.find(static_cast<unsigned>(w));
        if (timer != m_timers.end()) {
            timer->second->Deliver(UIM_TIMER, w, l);
        }
        return true;
    }
    if (IsMouse(libraryMessage)) {
        POINT point{LParamX(l), LParamY(l)};
        // Wheel messages carry screen coordinates, unlike the other mouse messages, so the point
        // is converted to host client coordinates first.
        if (libraryMessage == WM_MOUSEWHEEL) {
            point = Ui().ScreenToClient(m_window, point);
        }
        result = 0;
        return DispatchMouse(libraryMessage, w, point);
    }
    if (IsKey(libraryMessage)) {
        return DispatchKey(libraryMessage, w, l);
    }
    if (libraryMessage == WM_DROPFILES) {
        int handled = 0;
        // Dropped files go to the root only; handled reports whether the root took them.
        result = m_root->Deliver(libraryMessage, w, l, &handled);
        return handled != 0;
    }
    return false;
}

// ---- input --------------------------------------------------------------------------------------

bool CFrameWnd::DispatchMouse(std::uint32_t message, WPARAM wParam, POINT point) {
    // A capturing node receives every mouse message wherever the pointer is; the message counts as
    // handled even when the node is hidden and gets nothing.
    if (m_capture != nullptr) {
        CWndKernel* capture = m_capture;
        NodeRef keep(capture);
        POINT target = point;
        // The point passes through screen coordinates, from the root's client space into the
        // capturing node's client space.
        m_root->ClientToScreen(&target);
        capture->ScreenToClient(&target);
        if (capture->IsWindowVisible() != 0) {
            capture->Deliver(message, wParam, MakeLParam(target.x, target.y));
        }
        return true;
    }
    // The reference keeps the root alive even if a handler destroys it during the walk.
    NodeRef keep(m_root);
    return HitTestDispatch(m_root, message, wParam, point);
}

// point is in the coordinates of node's parent client area. Children are tried from the last in
// the list to the first, since later children are painted over earlier ones. A child that leaves
// the message unhandled lets the next sibling under the point, and then node itself, receive it.
bool CFrameWnd::HitTestDispatch(CWndKernel* node, std::uint32_t message, WPARAM wParam,
                                POINT point) {
    // For the root or a modal node, a miss ends the hover, since the pointer is outside the whole
    // tree or outside the modal node.
    const bool top = node == m_root || node->IsModal();
    if (!node->IsEnabled() || node->IsWindowVisible() == 0 || !RectContains(node->Rect(), point)) {
        if (top) {
            LeaveHover();
        }
        return false;
    }
    // Example: a node at left 10 with a left margin of 2 gets point x 15 as client x 3.
    const POINT client{point.x - node->Rect().left - node->Margins().left,
                       point.y - node->Rect().top - node->Margins().top};
    {
        NodeRefs children(node->Children());
        for (auto child = children.Nodes().rbegin(); child != children.Nodes().rend(); ++child) {
            // A handler may have destroyed nodes of the walk: those are skipped.
            if ((*child)->Host() == this && (*child)->Parent() == node &&
                HitTestDispatch(*child, message, wParam, client)) {
                return true;
            }
        }
    }
    // node was destroyed or moved to another host while its children ran; the message is treated
    // as handled and not delivered.
    if (node->Host() != this) {
        return true;
    }
    // Moving from the hovered node into one of its descendants keeps it without WM_MOUSELEAVE; any
    // other change sends WM_MOUSELEAVE to the old hover node.
    if (m_hover != nullptr && m_hover != node) {
        bool ancestor = false;
        for (CWndKernel* up = node->Parent(); up != nullptr && !ancestor; up = up->Parent()) {
            ancestor = up == m_hover;
        }
        if (!ancestor) {
            LeaveHover();
        }
    }
    m_hover = node;
    int handled = 0;
    node->Deliver(message, wParam, MakeLParam(client.x, client.y), &handled);
    return handled != 0;
}

void CFrameWnd::LeaveHover() {
    if (m_hover != nullptr) {
        CWndKernel* hover = m_hover;
        // Cleared before the send, so a re-entrant LeaveHover finds nothing and the node is not
        // told twice.
        m_hover = nullptr;
        hover->SendMessageW(WM_MOUSELEAVE, 0, 0);
    }
}

bool CFrameWnd::DispatchKey(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (m_focus == nullptr) {
        return false;
    }
    CWndKernel* focus = m_focus;
    NodeRef keep(focus);
    int handled = 0;
    focus->Deliver(message, wParam, lParam, &handled);
    if (handled != 0) {
        return true;
    }
    // Tab moves the focus only if the focused node left the key unhandled, its handler did not
    // change the focus itself, and the node has a parent.
    if (message == WM_KEYDOWN && wParam == ws::VK_TAB && m_focus == focus &&
        focus->Parent() != nullptr) {
        MoveFocusByTab(focus);
        return true;
    }
    return false;
}

void CFrameWnd::MoveFocusByTab(CWndKernel* focus) {
    // Tab moves among the siblings of the outermost composite control that holds the focus.
    CWndKernel* start = focus;
    // Climbs CompositeOwner links to the outermost owner, so tabbing steps over the inner parts of
    // a composite control.
    while (CWndKernel* owner = AsKernel(start->CompositeOwner())) {
        start = owner;
    }
    CWndKernel* parent = start->Parent();
    if (parent == nullptr) {
        return;
    }
    NodeRefs siblings(parent->Children());
    const auto& list = siblings.Nodes();
    const auto at = std::find(list.begin(), list.end(), start);
    if (at == list.end()) {
        return;
    }
    const size_t index = static_cast<size_t>(at - list.begin());
    // Searches forward in list order and wraps: with 3 siblings and start at index 2, step 1 tries
    // index 0. The last step reaches start itself, so a lone tab stop keeps the focus; with no tab
    // stop at all nothing changes.
    for (size_t step = 1; step <= list.size(); ++step) {
        CWndKernel* candidate = list[(index + step) % list.size()];
        if (candidate->SendMessageW(UIM_QUERYTABSTOP, 0, 0) != 0) {
            if (candidate != start) {
                candidate->SetFocus();
            }
            return;
        }
    }
}

bool CFrameWnd::HandleHitTest(std::uint32_t message, LPARAM lParam) {
    CWndKernel* root = m_root;
    // The root answers UIM_HITTEST with a hit-test code for the client point in lParam.
    const LRESULT code = root->SendMessageW(UIM_HITTEST, 0, lParam);
    // A handler may destroy the host or replace the root; the message is then swallowed, so
    // nothing below acts on stale state.
    if (!m_alive || m_root != root) {
        return true;
    }
    const POINT screen = Ui().ClientToScreen(m_window, POINT{LParamX(lParam), LParamY(lParam)});
    const LPARAM screenPoint = MakeLParam(screen.x, screen.y);
    const bool zoomed = Ui().IsZoomed(m_window);
    switch (message) {
    case ws::WM_MOUSEMOVE:
        // Nodes may set their own pointer while they handle the move.
        Ui().SetWindowCursor(m_window, IsSizingCode(code) ? SizingCursor(code) : ws::Cursor::Arrow);
        if (!m_tracking) {
            // Leave tracking is armed once, until WM_MOUSELEAVE resets m_tracking; the move still
            // goes on to the nodes.
            m_tracking = Ui().TrackMouseLeave(m_window);
        }
        return false;
    case ws::WM_LBUTTONDOWN:
        if (Ui().GetActiveWindow() != m_window) {
            Ui().SetForegroundWindow(m_window);
        }
        if (IsSizingCode(code)) {
            Ui().SetWindowCursor(m_window, SizingCursor(code));
            // The size command is offset by the edge: HTLEFT gives 1, and HTBOTTOMRIGHT, seven
            // codes later, gives 8, naming the edge or corner being dragged.
            Ui().DefWindowProc(m_window, ws::WM_SYSCOMMAND,
                               ws::SC_SIZE + static_cast<WPARAM>(code - HTLEFT + 1), screenPoint);
            return true;
        }
        if (code == HTCAPTION) {
            // A press on the caption of a maximized host is swallowed without starting a move.
            if (!zoomed) {
                Ui().DefWindowProc(m_window, ws::WM_SYSCOMMAND, ws::SC_MOVE | 0x4, screenPoint);
            }
            return true;
        }
        return false;
    case ws::WM_LBUTTONUP:
        // A root answering a system command for a point has it carried out on release.
        if (code != HTCLIENT && !(code == HTCAPTION && zoomed)) {
            WindowProc(m_window, ws::WM_SYSCOMMAND, static_cast<WPARAM>(code), screenPoint);
        }
        return false;
    case ws::WM_LBUTTONDBLCLK:
        // A caption double-click toggles maximize only for roots styled UIWS_MAXSIZE; the root
        // hears the new state through UIM_SHOWSTATE.
        if ((root->GetStyle() & UIWS_MAXSIZE) != 0 && code == HTCAPTION) {
            if (zoomed) {
                // Restore goes through WindowProc as a system command, so it passes through
                // HandleMessage and Dispatch before the default procedure; maximize calls
                // ShowWindow directly.
                WindowProc(m_window, ws::WM_SYSCOMMAND, ws::SC_RESTORE, screenPoint);
                root->SendMessageW(UIM_SHOWSTATE, 0, ws::SW_RESTORE);
            } else {
                Ui().ShowWindow(m_window, ws::SW_MAXIMIZE);
                root->SendMessageW(UIM_SHOWSTATE, 0, ws::SW_MAXIMIZE);
            }
            return true;
        }
        return false;
    default:
        break;
    }
    return false;
}

} // namespace BrimbleUI
