/*
 * Connects a CTrayIcon to the UI library and to a CommandTarget. Create copies the given image
 * into a private cairo surface, starts the icon with the tip and the menu, and fires
 * "TrayIconInstalled". The icon calls OnTrayIconEvent and OnTrayMenuCommand on its own thread, and
 * both only post lambdas to the UiInbox, so the event manager and the target are reached on the
 * thread that drains the inbox. The posted lambdas capture `this`, so the icon's thread has to be
 * joined through Destroy before the object goes, which the destructor does.
 */
#include "app/module/tray/CTrayBridgeWnd.h"

#include "app/module/AppText.h"

#include "BrimbleUI/BrimbleApp.h"

#include <cairo.h>

namespace quarrow {
namespace {

// Gives the event manager's name for a mouse event. HotKey falls through to "TrayIconHotkeyPress",
// and so would Docked and Undocked, but OnTrayIconEvent handles those two before it calls this.
const char16_t* EventName(CTrayIcon::Event event) {
    switch (event) {
    case CTrayIcon::Event::LButtonUp:
        return u"TrayIconLButtonUp";
    case CTrayIcon::Event::LButtonDbClick:
        return u"TrayIconLButtonDbClick";
    case CTrayIcon::Event::RButtonUp:
        return u"TrayIconRButtonUp";
    case CTrayIcon::Event::RButtonDbClick:
        return u"TrayIconRButtonDbClick";
    case CTrayIcon::Event::HotKey:
    case CTrayIcon::Event::Docked:
    case CTrayIcon::Event::Undocked:
        break;
    }
    return u"TrayIconHotkeyPress";
}

} // namespace

CTrayBridgeWnd::~CTrayBridgeWnd() {
    Destroy();
}

void CTrayBridgeWnd::Create(UiInbox* inbox, CommandTarget* target, const std::u16string& tip,
                            BrimbleUI::IImage* icon, std::vector<CTrayIcon::MenuItem> menu) {
    m_inbox = inbox;
    m_target = target;
    CTrayIcon::Options options;
    options.tip = Narrow(tip);
    options.menu = std::move(menu);
    // The icon's thread draws from its own copy of the picture.
    cairo_surface_t* picture = nullptr;
    if (icon != nullptr) {
        // Paints the image at its own size into a new ARGB32 surface; the flush finishes the
        // drawing before the icon reads the surface.
        picture =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon->GetWidth(), icon->GetHeight());
        cairo_t* dc = cairo_create(picture);
        icon->DrawAt(dc, 0, 0, 0);
        cairo_destroy(dc);
        cairo_surface_flush(picture);
        options.icon = picture;
    }
    m_icon = CTrayIcon::Create(options, this);
    // The icon holds its own reference, so only the local one is released here; if Create returned
    // null, this frees the surface.
    if (picture != nullptr) {
        cairo_surface_destroy(picture);
    }
    // Fired directly rather than posted, since Create runs on the UI thread.
    Fire(u"TrayIconInstalled");
}

void CTrayBridgeWnd::Destroy() {
    // Joins the icon's thread: nothing is posted from it afterwards.
    m_icon.reset();
}

bool CTrayBridgeWnd::IsInstalled() const {
    return m_icon != nullptr && m_icon->IsInstalled();
}

void CTrayBridgeWnd::SetTip(const std::u16string& text) {
    if (m_icon != nullptr) {
        m_icon->SetTip(Narrow(text));
    }
}

void CTrayBridgeWnd::ShowBalloon(const std::u16string& text) {
    if (m_icon != nullptr) {
        m_icon->ShowBalloon(Narrow(text));
    }
}

void CTrayBridgeWnd::ShowMenu() {
    if (m_icon != nullptr) {
        m_icon->ShowMenu();
    }
}

void CTrayBridgeWnd::Fire(const char16_t* name) {
    BrimbleUI::CBrimbleApp::Instance().EventManger()->FireEvent(name, 0, 0);
}

void CTrayBridgeWnd::OnTrayIconEvent(CTrayIcon::Event event) {
    if (event == CTrayIcon::Event::Docked || event == CTrayIcon::Event::Undocked) {
        const bool docked = event == CTrayIcon::Event::Docked;
        m_inbox->Post([this, docked] {
            if (m_target != nullptr) {
                m_target->OnTrayDocked(docked);
            }
        });
        return;
    }
    const char16_t* name = EventName(event);
    // `name` points to a string literal, so the captured pointer is still valid when the lambda
    // runs.
    m_inbox->Post([this, name] { Fire(name); });
}

void CTrayBridgeWnd::OnTrayMenuCommand(int command) {
    m_inbox->Post([this, command] {
        if (m_target != nullptr) {
            m_target->OnTrayCommand(command);
        }
    });
}

} // namespace quarrow
