#pragma once

#include "BrimbleUI/BrimblePopups.h"
#include "BrimbleUI/BrimbleWindow.h"

#include "ui/controls/MenuInfo.h"
#include "ui/controls/MenuLevel.h"

#include <memory>
#include <vector>

namespace BrimbleUI {

class CWndKernel;

// A pop-up menu made from a "Menu" definition: a chain of open levels (the menu and the sub-menus
// opened from it), each in a pop-up window, shown by TrackPopup in a loop of its own.
class CBrimbleMenu final : public IMenu, public ITranslateFilter {
public:
    explicit CBrimbleMenu(std::shared_ptr<MenuInfo> info) : m_info(std::move(info)) {}
    CBrimbleMenu(const CBrimbleMenu&) = delete;
    CBrimbleMenu& operator=(const CBrimbleMenu&) = delete;

    int TrackPopup(int x, int y, IWindow* owner) override;
    int EnableItem(int itemId, int enable) override;
    int CheckItem(int itemId, int check) override;
    void Destroy() override;
    int PreTranslate(std::uint32_t message, WPARAM wParam, LPARAM lParam) override;

    // From the levels.
    // An item was clicked: a sub-menu opens, anything else closes the menu (and is chosen unless
    // it is a separator or disabled).
    void Click(int depth, int index);
    // Opens the sub-menu of a level's item (closing what was open beyond that level).
    void OpenSubMenu(int depth, int index);
    // Closes the levels beyond `depth`.
    void CloseBeyond(int depth);
    // A press somewhere on the screen: outside every level it closes the menu.
    void PressedAt(POINT screen);
    void CloseAll();

private:
    ~CBrimbleMenu() override = default;

    std::shared_ptr<MenuInfo> m_info;
    std::vector<std::unique_ptr<CMenuLevel>> m_levels;
    IWindow* m_owner = nullptr;
    bool m_tracking = false;
    bool m_closing = false;
    int m_chosen = 0;
};

} // namespace BrimbleUI
