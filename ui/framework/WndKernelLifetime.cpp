// CWndKernel: the modal loop and the destruction of nodes (and of their host windows).

#include "ui/framework/WndKernel.h"

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/FrameWnd.h"
#include "ui/framework/NodeRef.h"
#include "ui/framework/SystemKernel.h"
#include "ui/framework/ThreadWindows.h"

#include <algorithm>

namespace BrimbleUI {

std::uint32_t CWndKernel::DoModal(IWindow* owner) {
    if (!RequireUiThread("DoModal") || (m_parent != nullptr && !m_modal) || m_host == nullptr) {
        return 0;
    }
    // Kept alive until the loop is over, whatever destroys the node meanwhile.
    const NodeRef keep(this);
    CWndKernel* ownerNode = AsKernel(owner);
    const NodeRef keepOwner(ownerNode);
    ThreadWindows& thread = m_host->Thread();
    ws::UiThread& ui = thread.Ui();
    m_modal = true;
    m_endModal = false;
    ws::WindowId ownerWindow = 0;
    if (ownerNode != nullptr) {
        m_parent = ownerNode;
        if (ownerNode->m_host != nullptr && ownerNode->m_host->IsAlive()) {
            ownerWindow = ownerNode->m_host->Window();
            ui.EnableWindow(ownerWindow, false);
        }
    }
    // WM_QUIT ends the loop and stays for the loop outside.
    thread.RunNestedLoop([this] { return m_endModal; });
    if (ownerWindow != 0 && ui.IsWindow(ownerWindow)) {
        ui.EnableWindow(ownerWindow, true);
    }
    m_parent = nullptr;
    m_modal = false;
    return m_modalResult;
}

int CWndKernel::EndWnd(std::uint32_t result) {
    return RunOnUi([this, result] {
        m_endModal = true;
        m_modalResult = result;
        Destroy();
        return 1;
    });
}

void CWndKernel::Destroy() {
    if (!IsUiThread()) {
        // The posted request holds a reference, so the node waits for the UI thread.
        PostMessageW(kDestroyNodeRequest, 0, 0);
        return;
    }
    if (m_modal && !m_endModal) {
        m_parent = nullptr;
        m_endModal = true;
        m_modalResult = 0;
    }
    if (m_host == nullptr) {
        return;
    }
    const NodeRef keep(this);
    const NodeRefs children(m_children);
    for (auto child = children.Nodes().rbegin(); child != children.Nodes().rend(); ++child) {
        (*child)->Destroy();
    }
    if (m_parent != nullptr && !m_modal) {
        auto& siblings = m_parent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    UnregisterMouseAction();
    CFrameWnd* host = m_host;
    host->ForgetNode(this);
    if (host->Root() != nullptr) {
        OnDestroying();
        Deliver(WM_DESTROY, 0, 0);
        if (host->Root() == this) {
            host->SetRoot(nullptr);
            CloseHost(host);
        }
    }
    m_host = nullptr;
    m_hostWindow = 0;
    ReleaseResources();
    Release(); // the creation reference
}

void CWndKernel::CloseHost(CFrameWnd* host) {
    if (!host->IsAlive()) {
        return;
    }
    ThreadWindows& thread = host->Thread();
    if (host != thread.MainHost()) {
        host->DestroyWindow();
        return;
    }
    // The main window takes every other window of its thread with it, and goes last.
    host->Ui().ShowWindow(host->Window(), ws::SW_HIDE);
    thread.ForEachHost([host](CFrameWnd* other) {
        if (other == host || !other->IsAlive()) {
            return;
        }
        if (CWndKernel* root = other->Root()) {
            root->Destroy();
        } else {
            other->DestroyWindow();
        }
    });
    if (thread.IsOnlyHost(host)) {
        host->DestroyWindow();
    }
}

} // namespace BrimbleUI
