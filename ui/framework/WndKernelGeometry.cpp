// CWndKernel: coordinates, rectangles, placement, layout of the children and invalidation.

#include "ui/framework/WndKernel.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/FrameWnd.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// Overlap of two rectangles in the same coordinates; without overlap the result is empty (left >=
// right or top >= bottom), which callers must check. Example: {0,0,10,10} and {5,5,20,20} give
// {5,5,10,10}.
RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

} // namespace

// ---- coordinates --------------------------------------------------------------------------------

POINT CWndKernel::ClientOriginInParent() const {
    // Position of the client area inside the parent's client area: the node's rect is kept in
    // parent client coordinates, shifted by its own top and left margins. Example: rect.left 10
    // with margin 2 gives x 12.
    return POINT{m_rect.left + m_margins.left, m_rect.top + m_margins.top};
}

POINT CWndKernel::ClientOriginInHost() const {
    POINT origin = ClientOriginInParent();
    // A modal node's m_parent is the owner set by DoModal, not a geometric parent, so the walk
    // stops there as it does at a root.
    if (m_parent != nullptr && !m_modal) {
        const POINT parent = m_parent->ClientOriginInHost();
        origin.x += parent.x;
        origin.y += parent.y;
    }
    return origin;
}

int CWndKernel::ClientToScreen(POINT* point) {
    if (point == nullptr) {
        return 0;
    }
    // Each level adds its own client origin and hands the point to its parent, so the offsets of
    // every ancestor are summed before the root converts to the screen.
    return RunOnUi([this, point] {
        const POINT origin = ClientOriginInParent();
        point->x += origin.x;
        point->y += origin.y;
        // A modal node skips its owner, so its coordinates go straight through its own host
        // window.
        if (m_parent != nullptr && !m_modal) {
            return m_parent->ClientToScreen(point);
        }
        // At a root the host window's client origin is the root's window origin.
        if (m_host != nullptr && m_host->IsAlive()) {
            *point = m_host->Ui().ClientToScreen(m_host->Window(), *point);
        }
        return 1;
    });
}

int CWndKernel::ScreenToClient(POINT* point) {
    if (point == nullptr) {
        return 0;
    }
    return RunOnUi([this, point] {
        // The reverse of ClientToScreen: the point is first brought into the parent's client
        // coordinates, then this node's origin is subtracted.
        if (m_parent != nullptr && !m_modal) {
            m_parent->ScreenToClient(point);
        } else if (m_host != nullptr && m_host->IsAlive()) {
            *point = m_host->Ui().ScreenToClient(m_host->Window(), *point);
        }
        const POINT origin = ClientOriginInParent();
        point->x -= origin.x;
        point->y -= origin.y;
        return 1;
    });
}

int CWndKernel::ClientToScreen(RECT* rect) {
    if (rect == nullptr) {
        return 0;
    }
    // Both corners go through the same chain of origins, so the width and height are kept; an
    // inverted input rectangle stays inverted.
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    return 1;
}

int CWndKernel::ScreenToClient(RECT* rect) {
    if (rect == nullptr) {
        return 0;
    }
    POINT topLeft{rect->left, rect->top};
    POINT bottomRight{rect->right, rect->bottom};
    ScreenToClient(&topLeft);
    ScreenToClient(&bottomRight);
    *rect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    return 1;
}

int CWndKernel::GetWindowRect(RECT* rect) {
    if (rect == nullptr) {
        return 0;
    }
    // Example: a 100-pixel-wide node with left margin 5 gives left -5 and right 95 in its client
    // coordinates, before conversion.
    return RunOnUi([this, rect] {
        // The window rectangle in the node's own client coordinates, then on the screen.
        *rect = RECT{-m_margins.left, -m_margins.top, RectWidth(m_rect) - m_margins.left,
                     RectHeight(m_rect) - m_margins.top};
        return ClientToScreen(rect);
    });
}

int CWndKernel::GetClientRect(RECT* rect) {
    if (rect == nullptr) {
        return 0;
    }
    return RunOnUi([this, rect] {
        *rect = ClientRect();
        return 1;
    });
}

int CWndKernel::InChildWnd(POINT point) {
    return RunOnUi([this, point] {
        // `point` is in this node's client coordinates, the same space as the children's rects;
        // hidden children are ignored.
        for (CWndKernel* child : m_children) {
            if (child->m_visible != 0 && RectContains(child->m_rect, point)) {
                return 1;
            }
        }
        return 0;
    });
}

// ---- placement ----------------------------------------------------------------------------------

int CWndKernel::SetWindowPos(IWindow* insertAfter, int x, int y, int cx, int cy,
                             std::uint32_t flags) {
    // Not carried to the UI thread like most operations; a node without a host is detached and is
    // not moved.
    if (!RequireUiThread("SetWindowPos") || m_host == nullptr) {
        return 0;
    }
    const bool isRoot = m_host->Root() == this;
    // insertAfter may hold the markers -1, 1 or -2 instead of a node pointer; the code below maps
    // them to list positions and to system z-orders.
    const auto order = reinterpret_cast<std::intptr_t>(insertAfter);
    // For a child node the z-order is its place in the parent's children: -1 puts it first; 1, -2
    // and a null `after` put it last; a named sibling puts it right after that sibling. An unknown
    // or foreign node leaves the order unchanged.
    if ((flags & UISWP_NOZORDER) == 0 && !isRoot && insertAfter != nullptr) {
        auto& siblings = m_parent->m_children;
        CWndKernel* after =
            (order == -1 || order == 1 || order == -2) ? nullptr : AsKernel(insertAfter);
        const bool known = order == -1 || order == 1 || order == -2 ||
                           (after != nullptr && after != this && after->m_parent == m_parent);
        if (known) {
            siblings.erase(std::find(siblings.begin(), siblings.end(), this));
            if (order == -1) {
                siblings.insert(siblings.begin(), this);
            } else if (after == nullptr) {
                siblings.push_back(this);
            } else {
                // Searched after the erase, so the iterator is valid and the node lands directly
                // after `after`.
                siblings.insert(std::find(siblings.begin(), siblings.end(), after) + 1, this);
            }
        }
    }
    RECT current{};
    // A root's placement is the host window's rectangle, not m_rect.
    if (isRoot) {
        m_host->Ui().GetWindowRect(m_host->Window(), current);
    } else {
        current = m_rect;
    }
    const int newX = (flags & UISWP_NOMOVE) != 0 ? current.left : x;
    const int newY = (flags & UISWP_NOMOVE) != 0 ? current.top : y;
    const int newWidth = (flags & UISWP_NOSIZE) != 0 ? RectWidth(current) : cx;
    const int newHeight = (flags & UISWP_NOSIZE) != 0 ? RectHeight(current) : cy;
    // WM_WINDOWPOSCHANGED is sent only on a move, before the new position is applied, and carries
    // no parameters.
    if (newX != current.left || newY != current.top) {
        SendMessageW(WM_WINDOWPOSCHANGED, 0, 0);
    }
    if (isRoot) {
        // The library's "keep position" and "keep size" bits are the system's the other way round.
        std::uint32_t system = 0;
        system |= (flags & UISWP_NOMOVE) != 0 ? ws::SWP_NOMOVE : 0;
        system |= (flags & UISWP_NOSIZE) != 0 ? ws::SWP_NOSIZE : 0;
        system |= (flags & UISWP_NOACTIVATE) != 0 ? ws::SWP_NOACTIVATE : 0;
        ws::ZOrder zorder = ws::ZOrder::Keep;
        ws::WindowId sibling = 0;
        // A null insertAfter or UISWP_NOZORDER keeps the system z-order; a node of another host is
        // placed after that host's window.
        if ((flags & UISWP_NOZORDER) != 0 || insertAfter == nullptr) {
            system |= ws::SWP_NOZORDER;
        } else if (order == 1) {
            zorder = ws::ZOrder::Bottom;
        } else if (order == -1) {
            zorder = ws::ZOrder::TopMost;
        } else if (order == -2) {
            zorder = ws::ZOrder::NoTopMost;
        } else if (CWndKernel* other = AsKernel(insertAfter); other != nullptr && other->m_host) {
            zorder = ws::ZOrder::After;
            sibling = other->m_host->Window();
        }
        m_host->Ui().SetWindowPos(m_host->Window(), zorder, sibling, newX, newY, newWidth,
                                  newHeight, system);
    } else {
        // Compared with the old size before m_rect is overwritten; WM_SIZE is sent after, so its
        // handler already sees the new rect. Example: 50x20 set to 60x20 sends WM_SIZE; a pure
        // move does not.
        const bool resized = newWidth != RectWidth(m_rect) || newHeight != RectHeight(m_rect);
        m_rect = RECT{newX, newY, newX + newWidth, newY + newHeight};
        if (resized) {
            SendMessageW(WM_SIZE, 0, 0);
        }
    }
    if ((flags & UISWP_NOREDRAW) == 0) {
        InvalidateRect(nullptr);
    }
    return 1;
}

void CWndKernel::LayOutChildren(WPARAM wParam, LPARAM lParam) {
    // In list order: a child aiming at an earlier sibling sees where it went.
    const std::vector<CWndKernel*> children = m_children;
    for (CWndKernel* child : children) {
        if (!child->m_range || child->m_parent != this) {
            continue;
        }
        RECT placed{};
        child->m_range->GetRect(this, &placed);
        const bool resized = RectWidth(placed) != RectWidth(child->m_rect) ||
                             RectHeight(placed) != RectHeight(child->m_rect);
        child->m_rect = placed;
        if (resized) {
            child->SendMessageW(WM_SIZE, wParam, lParam);
        }
    }
    RECT client{};
    GetClientRect(&client);
    // A client area with no positive extent collapses the node to zero size. Example: width 4 with
    // margins 3 and 3 gives client.right -2; with client.bottom 0 the sum is -2.
    if (client.right + client.bottom < 1) {
        m_rect.right = m_rect.left;
        m_rect.bottom = m_rect.top;
    }
    InvalidateRect(nullptr);
}

// ---- invalidation and drawing -------------------------------------------------------------------

int CWndKernel::InvalidateRect(const RECT* rect) {
    // The caller's rectangle is only read during the call, which waits for the UI thread.
    return RunOnUi([this, rect] {
        // Nothing to invalidate without a live host window; the result is 0.
        if (m_host == nullptr || !m_host->IsAlive()) {
            return 0;
        }
        RECT screen{};
        if (rect == nullptr) {
            GetWindowRect(&screen);
        } else {
            screen = *rect;
            ClientToScreen(&screen);
        }
        // Clipped to the immediate parent's window rect only; a modal node is not clipped by its
        // owner.
        if (m_parent != nullptr && !m_modal) {
            RECT parent{};
            m_parent->GetWindowRect(&parent);
            screen = Intersect(screen, parent);
        }
        if (screen.left >= screen.right || screen.top >= screen.bottom) {
            return 0;
        }
        const ws::UiThread& ui = m_host->Ui();
        // The screen rectangle goes back into host client coordinates through its top-left corner;
        // width and height are carried over unchanged.
        const POINT topLeft = ui.ScreenToClient(m_host->Window(), POINT{screen.left, screen.top});
        m_host->InvalidateHostRect(RECT{topLeft.x, topLeft.y, topLeft.x + RectWidth(screen),
                                        topLeft.y + RectHeight(screen)});
        return 1;
    });
}

int CWndKernel::UpdateWindow(unsigned char alpha) {
    // Repaints the host at once with the given alpha; 0 without a host.
    return RunOnUi([this, alpha] { return m_host != nullptr ? m_host->RepaintNow(alpha) : 0; });
}

HDC CWndKernel::GetDC() {
    // The context comes from the host and must be handed back through ReleaseDC.
    return RequireUiThread("GetDC") && m_host != nullptr ? m_host->CreateDC() : nullptr;
}

int CWndKernel::ReleaseDC(HDC dc) {
    if (dc == nullptr) {
        return 0;
    }
    // The HDC is a cairo context, so releasing it destroys the context.
    cairo_destroy(dc);
    return 1;
}

} // namespace BrimbleUI
