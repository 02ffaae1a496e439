#pragma once

// Pop-up menus and balloon tool tips, made from a skin's "Menu" and "ToolTipTemplate"
// definitions (CBrimbleApp::LoadMenuW, CBrimbleApp::LoadToolTip). Both float above the other
// windows, unmanaged by the window manager, and close on a click outside them.

#include "BrimbleUI/BrimbleTypes.h"

namespace BrimbleUI {

class IWindow;

class BRIMBLE_API IMenu {
public:
    // UI thread only. Shows the menu with its top-left at (x, y) on the screen and runs the
    // thread's messages until an item is chosen or the menu closes (a click outside it, Escape,
    // or the end of the thread's loop). Items with sub-menus open them when hovered for 300 ms,
    // or clicked, or with Right. A chosen item (not a separator, not disabled) closes every
    // level, then `owner` gets WM_COMMAND (0, the item's "ItemID"). While the menu is open, the
    // keys of `owner`'s window move through it: Up, Down, Right, Left, Enter and Escape. Result:
    // the chosen item's id, 0 when none was chosen.
    virtual int TrackPopup(int x, int y, IWindow* owner) = 0;
    // Enables or disables, checks or unchecks, the item of that id (in the sub-menus too).
    // Result 1 when the item was found.
    virtual int EnableItem(int itemId, int enable) = 0;
    virtual int CheckItem(int itemId, int check) = 0;
    // Destroys the menu (not while it is shown).
    virtual void Destroy() = 0;

protected:
    virtual ~IMenu() = default;
};

// Where the balloon's pointer touches the point it is shown at: on its top edge near the left or
// the right, on its bottom edge, on its left edge near the top or the bottom, or on its right.
enum BalloonOrientation : int {
    UITO_UPLEFT = 0,
    UITO_UPRIGHT = 1,
    UITO_DOWNLEFT = 2,
    UITO_DOWNRIGHT = 3,
    UITO_LEFTUP = 4,
    UITO_LEFTDOWN = 5,
    UITO_RIGHTUP = 6,
    UITO_RIGHTDOWN = 7,
};

class BRIMBLE_API IBalloonToolTipTemplate {
public:
    // UI thread only. Shows `text`, word-wrapped, in a balloon whose pointer touches (x, y) on
    // the screen, drawn with the template's style for the orientation (or, without one, its
    // first style). It closes on a click outside it and after `timeoutMs` (0: 3000 ms), or with
    // Close. Result: the balloon's window, valid until it closes, or null.
    virtual IWindow* Show(const char16_t* text, int x, int y, BalloonOrientation orientation,
                          unsigned timeoutMs) = 0;
    // Closes the balloon shown last, if it is still open.
    virtual void Close() = 0;
    // Destroys the template (and closes its balloon).
    virtual void Destroy() = 0;

protected:
    virtual ~IBalloonToolTipTemplate() = default;
};

} // namespace BrimbleUI
