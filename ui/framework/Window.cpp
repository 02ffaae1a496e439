// CWindow: the program's handle of a node; every operation forwards to the node.

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleWindow.h"

namespace BrimbleUI {

CWindow::~CWindow() = default;

// The skin file is ignored, and the call always returns 0.
int CWindow::ChangeSkin(const char16_t* /*skinFile*/) {
    return 0;
}

// The handle passes itself as the node's owner filter, so it sees each message before the node
// does. A null parent asks for a top-level node.
int CWindow::Create(CWindow* parent, unsigned long style, const char16_t* name, const RECT* rect,
                    WndClass cls, IWindow* owner) {
    m_pWnd = CBrimbleApp::Instance().SystemKernel()->CreateWnd(
        parent != nullptr ? parent->m_pWnd : nullptr, cls, style, this, name, rect, owner);
    // On failure m_pWnd stays null, and every forwarded call below returns its empty value.
    if (m_pWnd == nullptr) {
        return 0;
    }
    // A new node is shown at once, without activation.
    m_pWnd->ShowWindow(1, 0);
    return 1;
}

// m_pWnd is cleared before the node is destroyed. Calls reaching this handle while the node is
// being destroyed, for example through its owner-filter role, then find no node and get empty
// results.
void CWindow::Destroy() {
    if (m_pWnd != nullptr) {
        IWindow* node = m_pWnd;
        m_pWnd = nullptr;
        node->Destroy();
    }
}

// A handle without node answers every call with its empty result.
#define BRIMBLE_FORWARD(call, empty) return m_pWnd != nullptr ? m_pWnd->call : empty

int CWindow::InvalidateRect(const RECT* rect) {
    // Forwards unchanged; 0 without a node.
    BRIMBLE_FORWARD(InvalidateRect(rect), 0);
}
int CWindow::UpdateWindow(unsigned char alpha) {
    BRIMBLE_FORWARD(UpdateWindow(alpha), 0);
}
std::uint32_t CWindow::GetStyle() {
    BRIMBLE_FORWARD(GetStyle(), 0u);
}
std::uint32_t CWindow::SetStyle(std::uint32_t style) {
    BRIMBLE_FORWARD(SetStyle(style), 0u);
}
IWindow* CWindow::GetParent() {
    BRIMBLE_FORWARD(GetParent(), nullptr);
}
IWindow* CWindow::GetRootWnd() {
    BRIMBLE_FORWARD(GetRootWnd(), nullptr);
}
IWindow* CWindow::GetChild(const char16_t* name) {
    BRIMBLE_FORWARD(GetChild(name), nullptr);
}
int CWindow::SetWindowPos(IWindow* insertAfter, int x, int y, int cx, int cy, std::uint32_t flags) {
    BRIMBLE_FORWARD(SetWindowPos(insertAfter, x, y, cx, cy, flags), 0);
}
const char16_t* CWindow::GetName() {
    BRIMBLE_FORWARD(GetName(), nullptr);
}
int CWindow::GetWindowRect(RECT* rect) {
    BRIMBLE_FORWARD(GetWindowRect(rect), 0);
}
int CWindow::GetClientRect(RECT* rect) {
    BRIMBLE_FORWARD(GetClientRect(rect), 0);
}
int CWindow::ClientToScreen(RECT* rect) {
    BRIMBLE_FORWARD(ClientToScreen(rect), 0);
}
int CWindow::ClientToScreen(POINT* point) {
    BRIMBLE_FORWARD(ClientToScreen(point), 0);
}
int CWindow::ScreenToClient(RECT* rect) {
    BRIMBLE_FORWARD(ScreenToClient(rect), 0);
}
int CWindow::ScreenToClient(POINT* point) {
    BRIMBLE_FORWARD(ScreenToClient(point), 0);
}
int CWindow::ShowWindow(int show, int activate) {
    BRIMBLE_FORWARD(ShowWindow(show, activate), 0);
}
// Without a node there is no loop to run, so the modal result is 0.
std::uint32_t CWindow::DoModal(IWindow* owner) {
    BRIMBLE_FORWARD(DoModal(owner), 0u);
}
// Returns 0 without a node; otherwise the node decides what the result does.
int CWindow::EndWnd(std::uint32_t result) {
    BRIMBLE_FORWARD(EndWnd(result), 0);
}
int CWindow::EnableWindow(int enable) {
    BRIMBLE_FORWARD(EnableWindow(enable), 0);
}
int CWindow::IsWindowVisible() {
    BRIMBLE_FORWARD(IsWindowVisible(), 0);
}
// Without a node this returns 0 without delivering anything, so 0 cannot tell an unsent message
// from a handler's 0.
LRESULT CWindow::SendMessageW(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    BRIMBLE_FORWARD(SendMessageW(message, wParam, lParam), 0);
}
// Returns 0 without a node, the same value a failed post gives.
LRESULT CWindow::PostMessageW(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    BRIMBLE_FORWARD(PostMessageW(message, wParam, lParam), 0);
}
// Runs the node's own handling and skips this handle's filter role.
LRESULT CWindow::DefaultProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    BRIMBLE_FORWARD(DefaultProcessMessage(message, wParam, lParam), 0);
}
IWindow* CWindow::GetFocus() {
    BRIMBLE_FORWARD(GetFocus(), nullptr);
}
IWindow* CWindow::SetFocus() {
    BRIMBLE_FORWARD(SetFocus(), nullptr);
}
IWindow* CWindow::GetCapture() {
    BRIMBLE_FORWARD(GetCapture(), nullptr);
}
IWindow* CWindow::SetCapture() {
    BRIMBLE_FORWARD(SetCapture(), nullptr);
}
int CWindow::ReleaseCapture() {
    BRIMBLE_FORWARD(ReleaseCapture(), 0);
}
int CWindow::AddTranslateFilter(ITranslateFilter* filter) {
    BRIMBLE_FORWARD(AddTranslateFilter(filter), 0);
}
// Written out by hand because the forwarding macro returns a value and this method returns void.
void CWindow::RemoveTranslateFilter(ITranslateFilter* filter) {
    if (m_pWnd != nullptr) {
        m_pWnd->RemoveTranslateFilter(filter);
    }
}
// A handle without a node reports timer id 0.
unsigned CWindow::SetTimer(unsigned elapseMs) {
    BRIMBLE_FORWARD(SetTimer(elapseMs), 0u);
}
int CWindow::KillTimer(unsigned id) {
    BRIMBLE_FORWARD(KillTimer(id), 0);
}
// Registration happens on the node, so a handle destroyed first cannot register.
int CWindow::RegisterMouseAction() {
    BRIMBLE_FORWARD(RegisterMouseAction(), 0);
}
int CWindow::UnregisterMouseAction() {
    BRIMBLE_FORWARD(UnregisterMouseAction(), 0);
}
// 0 without a node, as if the point were outside every child.
int CWindow::InChildWnd(POINT point) {
    BRIMBLE_FORWARD(InChildWnd(point), 0);
}
int CWindow::SetAnimateCursor(HICON cursor) {
    BRIMBLE_FORWARD(SetAnimateCursor(cursor), 0);
}
int CWindow::SetForegroundWindow() {
    BRIMBLE_FORWARD(SetForegroundWindow(), 0);
}
// 0 without a node, the same as a failed save.
int CWindow::SaveClipBoardBitmapToFile(const char16_t* path) {
    BRIMBLE_FORWARD(SaveClipBoardBitmapToFile(path), 0);
}

#undef BRIMBLE_FORWARD

} // namespace BrimbleUI
