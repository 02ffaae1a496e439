#pragma once

// The helper's end of the socket to the library: messages in, messages out, driven by the GLib
// main loop.

#include "ui/browser/WebPipe.h"

#include <glib.h>

#include <functional>

namespace BrimbleUI::web {

class HelperLink {
public:
    using Handler = std::function<void(const WebMessage&)>;

    // `onMessage` gets each message; `onClosed` runs once when the library went away or sent
    // something that is not a message.
    HelperLink(int fd, Handler onMessage, std::function<void()> onClosed);
    ~HelperLink();
    HelperLink(const HelperLink&) = delete;
    HelperLink& operator=(const HelperLink&) = delete;

    // Blocks until the message is written; false once the library is gone.
    bool Send(Kind kind, std::vector<std::string> fields = {});

private:
    static gboolean OnReadable(GIOChannel* channel, GIOCondition condition, gpointer self);
    void Close();

    int m_fd;
    Handler m_onMessage;
    std::function<void()> m_onClosed;
    GIOChannel* m_channel = nullptr;
    guint m_watch = 0;
    FrameReader m_reader;
    bool m_closed = false;
};

} // namespace BrimbleUI::web
