#pragma once

// The bridge between the tray icon and the main window: the icon's mouse actions and the hot
// key become the named events of the UI library's event manager ("TrayIconInstalled",
// "TrayIconLButtonUp", "TrayIconLButtonDbClick", "TrayIconRButtonUp", "TrayIconRButtonDbClick",
// "TrayIconHotkeyPress"), fired on the UI thread; the pop-up menu's commands go to the window
// that owns the menu.
//
// Thread rules: every operation on the UI thread.

#include "app/module/UiInbox.h"
#include "app/module/tray/CTrayIcon.h"

#include "BrimbleUI/BrimbleResources.h"

#include <memory>
#include <string>
#include <vector>

namespace quarrow {

class CTrayBridgeWnd : private CTrayIcon::Listener {
public:
    // Receives the menu's commands (32772 show, 32773 quit) and the tray's coming and going.
    class CommandTarget {
    public:
        virtual void OnTrayCommand(int command) = 0;
        virtual void OnTrayDocked(bool docked) = 0;

    protected:
        virtual ~CommandTarget() = default;
    };

    CTrayBridgeWnd() = default;
    ~CTrayBridgeWnd();
    CTrayBridgeWnd(const CTrayBridgeWnd&) = delete;
    CTrayBridgeWnd& operator=(const CTrayBridgeWnd&) = delete;

    // Adds the icon (with the tip `tip` and the picture `icon`) on the display of $DISPLAY and
    // fires "TrayIconInstalled" whatever the outcome.
    void Create(UiInbox* inbox, CommandTarget* target, const std::u16string& tip,
                BrimbleUI::IImage* icon, std::vector<CTrayIcon::MenuItem> menu);
    // Removes the icon; nothing more arrives.
    void Destroy();

    bool Exists() const { return m_icon != nullptr; }
    // Whether a tray shows the icon now.
    bool IsInstalled() const;
    void SetTip(const std::u16string& text);
    void ShowBalloon(const std::u16string& text);
    // Opens the pop-up menu at the pointer.
    void ShowMenu();

private:
    void OnTrayIconEvent(CTrayIcon::Event event) override;
    void OnTrayMenuCommand(int command) override;
    void Fire(const char16_t* name);

    std::unique_ptr<CTrayIcon> m_icon;
    UiInbox* m_inbox = nullptr;
    CommandTarget* m_target = nullptr;
};

} // namespace quarrow
