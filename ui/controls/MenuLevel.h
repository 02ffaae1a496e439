#pragma once

#include "BrimbleUI/BrimbleWindow.h"

#include "ui/controls/MenuInfo.h"

#include <memory>
#include <vector>

namespace BrimbleUI {

class CBrimbleMenu;
class CWndKernel;

// One open level of a pop-up menu: a pop-up window of its own whose owner filter it is, so that
// it draws the items and takes the pointer over them. The menu owns its levels.
class CMenuLevel final : public IMessageFilter {
public:
    CMenuLevel(CBrimbleMenu& menu, std::shared_ptr<MenuInfo> info, int depth);
    ~CMenuLevel() override;
    CMenuLevel(const CMenuLevel&) = delete;
    CMenuLevel& operator=(const CMenuLevel&) = delete;

    // Opens the level's window with its top-left at `at` (screen), moved to stay on the screen;
    // `beside` is the screen rectangle of the item it opens from (a sub-menu goes to its left
    // instead when it does not fit to its right). False when no window could be made.
    bool Open(POINT at, const RECT* beside, IWindow* owner);
    void Close();

    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

    const MenuInfo& Info() const { return *m_info; }
    int Depth() const { return m_depth; }
    CWndKernel* Node() const { return m_node; }
    bool Contains(POINT screen) const;
    int Hover() const { return m_hover; }
    // Hovers an item (-1: none); an item with a sub-menu opens it after a while.
    void SetHover(int index, bool openLater);
    // The next enabled item after (step 1) or before (step -1) the hovered one.
    int NextItem(int step) const;
    // The item's rectangle on the screen.
    RECT ItemScreenRect(int index) const;

private:
    struct Metrics {
        int iconColumn = 0;
        int arrowColumn = 0;
        int textHeight = 0;
        int width = 0;
        std::vector<int> tops; // of each item, and the bottom of the last one
    };

    Metrics Measure() const;
    int ItemAt(POINT client) const;
    void Paint(HDC dc);
    void PaintItem(HDC dc, int index, const RECT& row);

    CBrimbleMenu& m_menu;
    std::shared_ptr<MenuInfo> m_info;
    int m_depth;
    Metrics m_metrics;
    CWndKernel* m_node = nullptr;
    int m_hover = -1;
    unsigned m_timer = 0;
};

} // namespace BrimbleUI
