// The mirror client against arbitrary answers from a loopback server: status lines, header
// fields, redirects, ranges and bodies. One connection per answer; no name leaves the process.
#include "http/CDownFile.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Answers every connection with the current fuzz input, then closes it.
class AnswerServer {
public:
    // Binds loopback with port zero, so the kernel picks a free port. getsockname then reads that
    // port back into m_port, which both the URL and the resolver use. The serving thread starts
    // only after the socket is already listening.
    AnswerServer() {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_listener, 64);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // m_stop is set before shutdown, so when the blocked accept wakes with an error the loop sees
    // the flag and ends instead of retrying. The listener is closed only after the join, once no
    // thread can still use it.
    ~AnswerServer() {
        m_stop = true;
        shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        close(m_listener);
    }

    // The lock pairs with the copy in Serve, so each connection sends one whole input and never
    // one that is half assigned.
    void SetAnswer(const uint8_t* data, size_t size) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answer.assign(reinterpret_cast<const char*>(data), size);
    }
    uint16_t port() const { return m_port; }

private:
    void Serve() {
        while (!m_stop) {
            const int fd = accept(m_listener, nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            std::string request;
            char buffer[2048];
            // Reads until the end of the request headers, or until the client closes or fails.
            // What the request asks for is never inspected: every request gets the same answer.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
                if (n <= 0) {
                    break;
                }
                request.append(buffer, static_cast<size_t>(n));
            }
            std::string answer;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                answer = m_answer;
            }
            // MSG_NOSIGNAL keeps a client that has already hung up from raising SIGPIPE in the
            // fuzzer process. Closing right after the send marks the end of the answer.
            send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(fd);
        }
    }

    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_answer;
};

// One server per process, created on the first input and reused by every later one; only the
// answer changes between runs.
AnswerServer& Server() {
    static AnswerServer server;
    return server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AnswerServer& server = Server();
    server.SetAnswer(data, size);
    TZK::NETWORK::CDownFile file;
    const std::string url = "http://mirror.example:" + std::to_string(server.port()) + "/f.bin";
    file.Open(url.c_str());
    TZK::NETWORK::CHttpSocket* socket = file.GetSocket();
    socket->SetReceiveTimeout(1000);
    // Maps the host name to the loopback server, so the client never performs a real name lookup.
    socket->SetResolver([&server](const std::string&, int, std::vector<sockaddr_in>& addresses) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addresses.push_back(address);
        return 0;
    });
    int32_t length = 0;
    // Seeks to offset 5 and asks for 10 bytes. If ReadData reports success, it must have delivered
    // exactly 10 bytes; any other count traps, so the fuzzer records it as a crash.
    if (file.FileSeek(5) && file.ReadFile(10, length)) {
        char buffer[10];
        int32_t count = 0;
        if (file.ReadData(buffer, sizeof(buffer), count) && count != 10) {
            __builtin_trap();
        }
    }
    file.Close();
    return 0;
}
