#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A one-thread HTTP server on 127.0.0.1 for faults nginx will not produce: every connection
// gets the next scripted answer (the last one repeats) after its request header arrived; the
// connection is then closed, or held open when the answer says so.
class ScriptedHttpServer {
public:
    struct Answer {
        std::string bytes;
        bool holdOpen = false; // keep the connection silent until the server stops
    };

    explicit ScriptedHttpServer(std::vector<Answer> answers);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    uint16_t port() const { return m_port; }
    std::string url(const std::string& path) const;
    std::vector<std::string> requests() const;

private:
    void Serve();

    std::vector<Answer> m_answers;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

} // namespace testsupport
