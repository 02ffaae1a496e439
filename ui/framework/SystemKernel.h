#pragma once

#include "BrimbleUI/BrimbleApp.h"

#include <mutex>
#include <vector>

namespace BrimbleUI {

class CWndKernel;

// Creates nodes and their host windows, runs the message loops, and keeps the nodes that want
// to hear of button presses outside themselves (menus, drop-down lists).
class CSystemKernel final : public ISystemKernel {
public:
    IWindow* CreateWnd(IWindow* parent, WndClass cls, unsigned long style,
                       IMessageFilter* ownerFilter, const char16_t* name, const RECT* rect,
                       IWindow* owner) override;
    int Run() override;
    ~CSystemKernel() override = default;

    // A top-level node in a window that floats over the others where it is put, unmanaged by
    // the window manager: drop-down lists, menus, tool tips. Null when none could be made.
    IWindow* CreatePopup(WndClass cls, std::uint32_t style, IMessageFilter* ownerFilter,
                         const char16_t* name, const RECT& rect, IWindow* owner);

    int RegisterMouseAction(CWndKernel* node);
    int UnregisterMouseAction(CWndKernel* node);
    // From the calling UI thread's global mouse hook: posts the button message to each
    // registered node of this thread that the point lies outside of.
    void NotifyMouseActions(std::uint32_t message, POINT screenPoint);

private:
    IWindow* Create(IWindow* parent, WndClass cls, std::uint32_t style, IMessageFilter* ownerFilter,
                    const char16_t* name, const RECT* rect, IWindow* owner, bool popup);

    std::mutex m_lock;
    std::vector<CWndKernel*> m_mouseActions;
};

} // namespace BrimbleUI
