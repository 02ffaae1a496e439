#pragma once

#include <string>

struct DBusConnection;

namespace quarrow {

// Shows balloon texts as desktop notifications (org.freedesktop.Notifications on the session
// bus). Without a session bus, or when the bus refuses, nothing is shown and nothing fails.
// Each balloon replaces the previous one. Thread rules: one thread uses an object.
class BalloonNotifier {
public:
    BalloonNotifier() = default;
    ~BalloonNotifier();
    BalloonNotifier(const BalloonNotifier&) = delete;
    BalloonNotifier& operator=(const BalloonNotifier&) = delete;

    // `title`: the program's name, shown above the text.
    void Show(const std::string& title, const std::string& text);

private:
    bool Connect();

    DBusConnection* m_connection = nullptr;
    bool m_tried = false;
};

} // namespace quarrow
