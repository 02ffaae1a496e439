/*
 * Shows desktop notifications through the freedesktop Notifications service over a private
 * session-bus connection. Connect is tried once per notifier: the first Show opens and registers
 * the connection, and a failure is remembered so later calls return at once. Each Show sends
 * Notify without waiting for a reply; the destructor closes and releases the connection.
 */
#include "app/module/tray/BalloonNotifier.h"

#include <dbus/dbus.h>

#include <cstdlib>

namespace quarrow {
namespace {

// How long a balloon stays, as the system's balloons do.
constexpr dbus_int32_t kBalloonMs = 10000;

} // namespace

BalloonNotifier::~BalloonNotifier() {
    if (m_connection != nullptr) {
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
    }
}

bool BalloonNotifier::Connect() {
    if (m_tried) {
        return m_connection != nullptr;
    }
    m_tried = true;
    // Only a bus the session names: no bus is started on the user's behalf.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == nullptr || *address == '\0') {
        return false;
    }
    DBusError error;
    dbus_error_init(&error);
    m_connection = dbus_connection_open_private(address, &error);
    // A connection that opens but cannot register with the bus is closed and dropped, so
    // m_connection is either null or registered.
    if (m_connection != nullptr && !dbus_bus_register(m_connection, &error)) {
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
        m_connection = nullptr;
    }
    dbus_error_free(&error);
    if (m_connection != nullptr) {
        // Keeps a lost bus from ending the process.
        dbus_connection_set_exit_on_disconnect(m_connection, FALSE);
    }
    return m_connection != nullptr;
}

void BalloonNotifier::Show(const std::string& title, const std::string& text) {
    if (!Connect()) {
        return;
    }
    DBusMessage* message =
        dbus_message_new_method_call("org.freedesktop.Notifications",
                                     "/org/freedesktop/Notifications",
                                     "org.freedesktop.Notifications", "Notify");
    if (message == nullptr) {
        return;
    }
    // The title serves as both the application name and the summary; no icon is given.
    const char* appName = title.c_str();
    // A fixed id: each balloon replaces the one before.
    const dbus_uint32_t replaces = 0x51A7;
    const char* icon = "";
    const char* summary = title.c_str();
    const char* body = text.c_str();
    const dbus_int32_t timeout = kBalloonMs;
    DBusMessageIter args;
    DBusMessageIter array;
    dbus_message_iter_init_append(message, &args);
    // Notify's arguments in order: app name, replaced id, icon, summary, body, an empty string
    // array of actions, an empty dictionary of hints, then the timeout in ms.
    bool built = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &appName) &&
                 dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &replaces) &&
                 dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &icon) &&
                 dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &summary) &&
                 dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &body);
    built = built && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "s", &array) &&
            dbus_message_iter_close_container(&args, &array);
    built = built && dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &array) &&
            dbus_message_iter_close_container(&args, &array);
    built = built && dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &timeout);
    if (built) {
        // No answer is awaited: a missing notification service costs nothing.
        dbus_message_set_no_reply(message, TRUE);
        dbus_connection_send(m_connection, message, nullptr);
        // Flushed so the message leaves before Show returns.
        dbus_connection_flush(m_connection);
    }
    // Released whether or not the message was built and sent.
    dbus_message_unref(message);
}

} // namespace quarrow
