/*
 * The helper's end of the socket, driven by the GLib main loop. A watch on the descriptor reads
 * bytes, decodes frames with FrameReader and hands each message to the handler, while Send writes
 * each frame whole. Close runs once: it removes the watch and calls the closed callback. The
 * descriptor itself is closed only by the destructor.
 */
#include "HelperLink.h"

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace BrimbleUI::web {

HelperLink::HelperLink(int fd, Handler onMessage, std::function<void()> onClosed)
    : m_fd(fd), m_onMessage(std::move(onMessage)), m_onClosed(std::move(onClosed)) {
    // The link takes the descriptor, and its destructor closes it.
    m_channel = g_io_channel_unix_new(fd);
    m_watch = g_io_add_watch(m_channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                             &HelperLink::OnReadable, this);
}

HelperLink::~HelperLink() {
    if (m_watch != 0) {
        g_source_remove(m_watch);
    }
    g_io_channel_unref(m_channel);
    close(m_fd);
}

bool HelperLink::Send(Kind kind, std::vector<std::string> fields) {
    if (m_closed) {
        return false;
    }
    const std::string frame = EncodeFrame(WebMessage{kind, std::move(fields)});
    if (frame.empty()) {
        return false;
    }
    std::size_t sent = 0;
    while (sent < frame.size()) {
        // Loops until the whole frame is written; MSG_NOSIGNAL makes a closed peer an error rather
        // than SIGPIPE.
        const ssize_t n = send(m_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Close();
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

gboolean HelperLink::OnReadable(GIOChannel* /*channel*/, GIOCondition /*condition*/,
                                gpointer self) {
    auto* link = static_cast<HelperLink*>(self);
    char buffer[65536];
    const ssize_t n = recv(link->m_fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
        return TRUE;
    }
    if (n <= 0) {
        // Returning FALSE removes the watch, so m_watch is cleared first and Close does not remove
        // it a second time.
        link->m_watch = 0;
        link->Close();
        return FALSE;
    }
    link->m_reader.Feed(buffer, static_cast<std::size_t>(n));
    WebMessage message;
    for (;;) {
        const FrameReader::Result result = link->m_reader.Next(message);
        if (result == FrameReader::Result::NeedMore) {
            return TRUE;
        }
        if (result == FrameReader::Result::Malformed) {
            link->m_watch = 0;
            link->Close();
            return FALSE;
        }
        link->m_onMessage(message);
        // The handler may have closed the link; if so, no further message from this read is handed
        // out.
        if (link->m_closed) {
            return TRUE;
        }
    }
}

void HelperLink::Close() {
    // Repeated calls do nothing, so onClosed runs at most once.
    if (m_closed) {
        return;
    }
    m_closed = true;
    if (m_watch != 0) {
        g_source_remove(m_watch);
        m_watch = 0;
    }
    m_onClosed();
}

} // namespace BrimbleUI::web
