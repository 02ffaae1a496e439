/*
 * Runs the scripted server: the constructor binds a loopback listener to a port the system picks
 * and starts Serve on its own thread, and the destructor sets m_stop and joins. Serve takes one
 * connection at a time, reads until the header's blank line, records the request under the mutex
 * that requests() also takes, sends the next answer, then closes the connection or holds it. Every
 * wait polls in 50 ms steps, so a stop is noticed within about that time.
 */
#include "ScriptedHttpServer.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Waits up to 50 ms for the descriptor; false when nothing happened.
bool Ready(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    return poll(&pfd, 1, 50) > 0;
}

} // namespace

ScriptedHttpServer::ScriptedHttpServer(std::vector<Answer> answers)
    : m_answers(std::move(answers)) {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at 0 so bind takes a free one; getsockname reads it back into address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_listener < 0 ||
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listener, 16) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::system_error(errno, std::generic_category(), "scripted server");
    }
    m_port = ntohs(address.sin_port);
    // The thread starts last, once m_listener and m_port are set.
    m_thread = std::thread([this] { Serve(); });
}

ScriptedHttpServer::~ScriptedHttpServer() {
    // Joining before close keeps the listener open while Serve can still poll it.
    m_stop = true;
    m_thread.join();
    close(m_listener);
}

std::string ScriptedHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> ScriptedHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

void ScriptedHttpServer::Serve() {
    std::vector<int> held;
    size_t next = 0;
    while (!m_stop) {
        if (!Ready(m_listener)) {
            continue;
        }
        const int fd = accept(m_listener, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        std::string request;
        char buffer[4096];
        // Reading ends at the header's end, on peer close or error (n <= 0), or on stop; whatever
        // arrived is recorded even if incomplete.
        while (!m_stop && request.find("\r\n\r\n") == std::string::npos) {
            if (!Ready(fd)) {
                continue;
            }
            const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
            if (n <= 0) {
                break;
            }
            request.append(buffer, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        // next counts connections and the index stops at the last answer, so with one answer every
        // connection gets it.
        const Answer& answer = m_answers[std::min(next++, m_answers.size() - 1)];
        // MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE in the test process.
        send(fd, answer.bytes.data(), answer.bytes.size(), MSG_NOSIGNAL);
        if (answer.holdOpen) {
            // Held descriptors stay open until Serve ends, giving the client neither data nor a
            // close.
            held.push_back(fd);
        } else {
            close(fd);
        }
    }
    for (const int fd : held) {
        close(fd);
    }
}

} // namespace testsupport
