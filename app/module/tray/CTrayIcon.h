#pragma once

// The program's icon in the notification area: an XEmbed system-tray icon with its tip, a
// balloon shown as a desktop notification (D-Bus, org.freedesktop.Notifications), a two-entry
// pop-up menu and the global hot key Ctrl+Alt+Down. Without a tray the icon waits and docks when
// one appears; without a session bus balloons are not shown; a hot key another program holds is
// not taken. None of these is an error.
//
// The icon lives on a thread of its own with its own display connection, so it never blocks the
// UI thread. Thread rules: the public operations on the owner's thread (the UI thread); the
// listener is called on the icon's thread and must only hand the event on.

#include <atomic>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;
#include <string>
#include <vector>

namespace quarrow {

class CTrayIcon {
public:
    // Docked and Undocked: a tray took the icon, or the tray that showed it went away.
    enum class Event {
        LButtonUp,
        LButtonDbClick,
        RButtonUp,
        RButtonDbClick,
        HotKey,
        Docked,
        Undocked
    };

    class Listener {
    public:
        virtual void OnTrayIconEvent(Event event) = 0;
        virtual void OnTrayMenuCommand(int command) = 0;

    protected:
        virtual ~Listener() = default;
    };

    struct MenuItem {
        int command;
        std::string text; // UTF-8
    };

    struct Options {
        std::string display;             // empty: $DISPLAY
        std::string tip;                 // UTF-8
        cairo_surface_t* icon = nullptr; // an image surface; the icon keeps a reference
        std::vector<MenuItem> menu;
    };

    // Starts the icon's thread; null when no display can be opened.
    static std::unique_ptr<CTrayIcon> Create(const Options& options, Listener* listener);
    // Removes the icon and joins the thread.
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    bool IsInstalled() const;
    void SetTip(const std::string& text);
    void ShowBalloon(const std::string& text);
    void ShowMenu();

    class Impl;

private:
    explicit CTrayIcon(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace quarrow
