/*
 * Runs a pop-up menu as a stack of level windows in m_levels, root first. TrackPopup opens the
 * root level, puts itself into the owner's key translation, and runs a nested message loop until
 * CloseAll sets m_closing or the owner loses its host. The levels call back into Click,
 * OpenSubMenu, CloseBeyond and PressedAt. After the loop, the chosen item's id is sent to the
 * owner as WM_COMMAND with wParam 0, and the same id is returned.
 */
#include "ui/controls/BrimbleMenu.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/FrameWnd.h"
#include "ui/framework/NodeRef.h"
#include "ui/framework/ThreadWindows.h"
#include "ui/framework/WndKernel.h"

namespace BrimbleUI {

namespace {

// The item of that id, in the menu or its sub-menus; null when there is none.
MenuItemInfo* FindItem(MenuInfo& menu, int id) {
    // Searches depth-first, skipping separators. With duplicate ids, the first item in that order
    // wins.
    for (MenuItemInfo& item : menu.items) {
        if (!item.separator && item.id == id) {
            return &item;
        }
        if (item.subMenu) {
            if (MenuItemInfo* found = FindItem(*item.subMenu, id)) {
                return found;
            }
        }
    }
    return nullptr;
}

} // namespace

int CBrimbleMenu::TrackPopup(int x, int y, IWindow* owner) {
    CWndKernel* ownerNode = AsKernel(owner);
    ThreadWindows* thread = ThreadWindows::Current(true);
    // One showing at a time, on the thread of its owner.
    if (m_tracking || thread == nullptr ||
        (ownerNode != nullptr && (!ownerNode->IsUiThread() || ownerNode->Host() == nullptr))) {
        return 0;
    }
    // Lasts through the nested loop and the WM_COMMAND sent after it.
    const NodeRef keepOwner(ownerNode);
    m_tracking = true;
    m_closing = false;
    m_chosen = 0;
    m_owner = owner;
    auto root = std::make_unique<CMenuLevel>(*this, m_info, 0);
    if (!root->Open(POINT{x, y}, nullptr, owner)) {
        m_tracking = false;
        return 0;
    }
    root->Node()->RegisterMouseAction();
    m_levels.push_back(std::move(root));
    // The owner's window keeps the keyboard; its keys move through the menu.
    if (ownerNode != nullptr) {
        ownerNode->AddTranslateFilter(this);
    }
    thread->RunNestedLoop(
        [&] { return m_closing || (ownerNode != nullptr && ownerNode->Host() == nullptr); });
    if (ownerNode != nullptr) {
        ownerNode->RemoveTranslateFilter(this);
    }
    // Needed even after a normal close, since the loop may instead have ended because the owner
    // lost its host while levels were still open.
    CloseAll();
    m_owner = nullptr;
    m_tracking = false;
    const int chosen = m_chosen;
    // An id of 0 means nothing was chosen, so an item with id 0 is never reported. No command is
    // sent once the owner has no host.
    if (chosen != 0 && ownerNode != nullptr && ownerNode->Host() != nullptr) {
        ownerNode->SendMessageW(WM_COMMAND, 0, chosen);
    }
    return chosen;
}

int CBrimbleMenu::EnableItem(int itemId, int enable) {
    MenuItemInfo* item = FindItem(*m_info, itemId);
    if (item == nullptr) {
        return 0;
    }
    item->enabled = enable != 0;
    return 1;
}

int CBrimbleMenu::CheckItem(int itemId, int check) {
    MenuItemInfo* item = FindItem(*m_info, itemId);
    if (item == nullptr) {
        return 0;
    }
    item->checked = check != 0;
    return 1;
}

void CBrimbleMenu::Destroy() {
    if (m_tracking) {
        // Goes once the loop that shows it is over.
        CloseAll();
        return;
    }
    delete this;
}

void CBrimbleMenu::Click(int depth, int index) {
    // A depth with no open level is ignored; the index is taken as valid.
    if (depth >= static_cast<int>(m_levels.size())) {
        return;
    }
    const MenuInfo& info = m_levels[static_cast<size_t>(depth)]->Info();
    const MenuItemInfo& item = info.items[static_cast<size_t>(index)];
    if (item.subMenu && item.enabled) {
        OpenSubMenu(depth, index);
        return;
    }
    if (!item.separator && item.enabled) {
        m_chosen = item.id;
    }
    CloseAll();
}

void CBrimbleMenu::OpenSubMenu(int depth, int index) {
    // Deeper levels are closed first, so each level has at most one open sub-menu.
    CloseBeyond(depth);
    CMenuLevel& level = *m_levels[static_cast<size_t>(depth)];
    const MenuItemInfo& item = level.Info().items[static_cast<size_t>(index)];
    if (!item.subMenu || !item.enabled || item.subMenu->items.empty()) {
        return;
    }
    const RECT row = level.ItemScreenRect(index);
    RECT levelRect{};
    level.Node()->GetWindowRect(&levelRect);
    auto sub = std::make_unique<CMenuLevel>(*this, item.subMenu, depth + 1);
    // The sub-menu opens at the parent level's right edge, level with the item's row, and receives
    // the parent's screen rectangle.
    if (sub->Open(POINT{levelRect.right, row.top}, &levelRect, m_owner)) {
        m_levels.push_back(std::move(sub));
    }
}

void CBrimbleMenu::CloseBeyond(int depth) {
    // With three levels open and depth 0, two are popped and the root stays.
    while (static_cast<int>(m_levels.size()) > depth + 1) {
        m_levels.pop_back();
    }
}

void CBrimbleMenu::PressedAt(POINT screen) {
    for (const auto& level : m_levels) {
        if (level->Contains(screen)) {
            return;
        }
    }
    CloseAll();
}

void CBrimbleMenu::CloseAll() {
    m_closing = true;
    // Only the root level registered the mouse action in TrackPopup, so only the root unregisters
    // it.
    if (!m_levels.empty() && m_levels.front()->Node() != nullptr) {
        m_levels.front()->Node()->UnregisterMouseAction();
    }
    while (!m_levels.empty()) {
        m_levels.pop_back();
    }
}

// Only key presses while a level is open are handled, each acting on the deepest level. Returning
// 1 keeps the key from the owner.
int CBrimbleMenu::PreTranslate(std::uint32_t message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message != WM_KEYDOWN || m_levels.empty()) {
        return 0;
    }
    CMenuLevel& level = *m_levels.back();
    const int depth = level.Depth();
    const int hover = level.Hover();
    const MenuItemInfo* item =
        hover >= 0 ? &level.Info().items[static_cast<size_t>(hover)] : nullptr;
    switch (wParam) {
    case ws::VK_DOWN:
    case ws::VK_UP:
        level.SetHover(level.NextItem(wParam == ws::VK_DOWN ? 1 : -1), false);
        return 1;
    case ws::VK_RIGHT:
        if (item != nullptr && item->subMenu) {
            OpenSubMenu(depth, hover);
            // Checks that a sub-menu really opened before hovering its first item. A disabled or
            // empty sub-menu, or a failed Open, adds no level.
            if (static_cast<int>(m_levels.size()) > depth + 1) {
                m_levels.back()->SetHover(m_levels.back()->NextItem(1), false);
            }
        }
        return 1;
    case ws::VK_LEFT:
        if (depth > 0) {
            CloseBeyond(depth - 1);
        }
        return 1;
    case ws::VK_RETURN:
        if (item != nullptr) {
            Click(depth, hover);
        }
        return 1;
    case ws::VK_ESCAPE:
        if (depth > 0) {
            CloseBeyond(depth - 1);
        } else {
            CloseAll();
        }
        return 1;
    default:
        // Other keys stay the menu's while it is open.
        return 1;
    }
}

} // namespace BrimbleUI
