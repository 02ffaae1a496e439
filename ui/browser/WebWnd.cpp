/*
 * Drives the helper process from the UI thread. Start launches the helper, registers its socket
 * with the thread's pump and sends Embed before anything else. Outgoing frames go through Send
 * into an unsent queue, which Flush writes without blocking; the socket is watched for writing
 * only while that queue holds bytes. OnSocket, woken by the pump, flushes, reads, decodes frames
 * and passes them to the site. Socket errors, protocol breaks and Failed messages all go through
 * Fail.
 */
#include "ui/browser/WebWnd.h"

#include "ui/resources/UiLog.h"

#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

namespace BrimbleUI {
namespace {

// A helper that takes none of this stays behind: it is given up.
constexpr std::size_t kMaxUnsent = 8u << 20;
// Read per turn of the pump, so that a chatty page cannot hold the UI thread.
constexpr std::size_t kMaxReadPerTurn = 1u << 20;

} // namespace

bool CWebWnd::Start(ws::WindowId hostWindow, ws::WindowId pageWindow, int width, int height,
                    std::string& error) {
    // A second Start ends the helper already running and drops its queue.
    Stop();
    ws::UiThread* ui = ws::UiThread::Current();
    const std::uint64_t native = ui != nullptr ? ui->NativeWindow(pageWindow) : 0;
    if (native == 0) {
        error = "no page window";
        return false;
    }
    m_process = HelperProcess::Start(ui->DisplayName(), error);
    if (!m_process) {
        return false;
    }
    m_hostWindow = hostWindow;
    // A fresh reader, so no bytes or broken state from an earlier helper carry over.
    m_reader = web::FrameReader();
    // The pump is handed the address of m_onSocket, which lives as long as this object; Stop
    // unwatches before the process is released.
    if (!ui->WatchFd(m_process->Fd(), POLLIN, hostWindow, kInvokeMessage,
                     reinterpret_cast<WPARAM>(&m_onSocket))) {
        Stop();
        error = "the page helper's socket cannot be watched";
        return false;
    }
    // Recorded so that Watch can tell when the wanted events change.
    m_events = POLLIN;
    Send(web::Kind::Embed, {std::to_string(native), std::to_string(width), std::to_string(height)});
    // Send may already have failed and stopped the helper, so the state is read again.
    return Running();
}

void CWebWnd::Stop() {
    if (!m_process) {
        return;
    }
    if (ws::UiThread* ui = ws::UiThread::Current()) {
        ui->UnwatchFd(m_process->Fd());
    }
    m_process.reset();
    m_out.clear();
    m_events = 0;
}

void CWebWnd::SetPolicy(const std::string& localFolder, const std::vector<std::string>& origins) {
    std::vector<std::string> fields{localFolder};
    fields.insert(fields.end(), origins.begin(), origins.end());
    Send(web::Kind::Policy, std::move(fields));
}

void CWebWnd::SetNames(const std::vector<std::pair<std::string, int>>& names) {
    std::vector<std::string> fields;
    for (const auto& name : names) {
        fields.push_back(name.first);
        // Fields are flattened in pairs: {"Open", 7} becomes the fields "Open" and "7".
        fields.push_back(std::to_string(name.second));
    }
    Send(web::Kind::Names, std::move(fields));
}

void CWebWnd::Navigate(const std::string& address) {
    Send(web::Kind::Navigate, {address});
}

void CWebWnd::RunScript(const std::string& script) {
    Send(web::Kind::RunScript, {script});
}

void CWebWnd::Resize(int width, int height) {
    Send(web::Kind::Resize, {std::to_string(width), std::to_string(height)});
}

void CWebWnd::Reply(const std::string& call, const std::string& type, const std::string& text) {
    Send(web::Kind::Reply, {call, "value", type, text});
}

void CWebWnd::ReplyError(const std::string& call, const std::string& reason) {
    Send(web::Kind::Reply, {call, "error", reason});
}

void CWebWnd::Send(web::Kind kind, std::vector<std::string> fields) {
    if (!m_process) {
        return;
    }
    const std::string frame = web::EncodeFrame(web::WebMessage{kind, std::move(fields)});
    if (frame.empty()) {
        UiLog("Browser: a message (kind %d) for the page helper is too long; not sent",
              static_cast<int>(kind));
        return;
    }
    // Past 8 MiB of unsent bytes the helper is given up, so the queue cannot grow without end.
    if (m_out.size() + frame.size() > kMaxUnsent) {
        Fail("the page helper does not take its messages");
        return;
    }
    m_out += frame;
    Flush();
}

void CWebWnd::Flush() {
    while (m_process && !m_out.empty()) {
        // MSG_DONTWAIT keeps the UI thread from blocking, and MSG_NOSIGNAL turns a closed peer
        // into an error instead of SIGPIPE.
        const ssize_t n =
            send(m_process->Fd(), m_out.data(), m_out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        // Reached when n is zero or on any other error.
        Fail("the page helper's socket is closed");
        return;
    }
    if (m_process) {
        // POLLOUT is asked for only while bytes wait, so the pump does not keep waking on a socket
        // that can always be written.
        Watch(m_out.empty() ? POLLIN : POLLIN | POLLOUT);
    }
}

void CWebWnd::Watch(short events) {
    // Unchanged events need no new registration.
    if (events == m_events) {
        return;
    }
    ws::UiThread* ui = ws::UiThread::Current();
    if (ui == nullptr || !ui->WatchFd(m_process->Fd(), events, m_hostWindow, kInvokeMessage,
                                      reinterpret_cast<WPARAM>(&m_onSocket))) {
        Fail("the page helper's socket cannot be watched");
        return;
    }
    m_events = events;
}

void CWebWnd::OnSocket() {
    if (!m_process) {
        return;
    }
    // A wake may be for writing, so pending bytes go out first.
    Flush();
    char buffer[65536];
    std::size_t taken = 0;
    // Past 1 MiB in one turn, the rest stays in the socket for a later wake.
    while (m_process && taken < kMaxReadPerTurn) {
        const ssize_t n = recv(m_process->Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        // Zero bytes means the helper closed its end.
        if (n <= 0) {
            Fail("the page helper ended");
            return;
        }
        taken += static_cast<std::size_t>(n);
        m_reader.Feed(buffer, static_cast<std::size_t>(n));
        web::WebMessage message;
        for (;;) {
            const auto result = m_reader.Next(message);
            if (result == web::FrameReader::Result::NeedMore) {
                break;
            }
            if (result == web::FrameReader::Result::Malformed) {
                Fail("the page helper sent a malformed message");
                return;
            }
            switch (message.kind) {
            case web::Kind::Ready:
                m_site.OnWebReady();
                break;
            case web::Kind::Failed:
                Fail(message.fields.empty() ? "the page helper failed" : message.fields[0]);
                return;
            case web::Kind::Call:
                m_site.OnWebCall(message);
                break;
            case web::Kind::Loaded:
            case web::Kind::Refused:
            case web::Kind::ScriptError:
                m_site.OnWebEvent(message);
                break;
            default:
                break;
            }
            if (!m_process) {
                return; // the site stopped the web window
            }
        }
    }
}

void CWebWnd::Fail(const std::string& reason) {
    // The helper is stopped before the site hears of it, so the site already sees Running() as
    // false.
    Stop();
    m_site.OnWebGone(reason);
}

} // namespace BrimbleUI
