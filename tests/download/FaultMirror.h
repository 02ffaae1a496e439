#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// An HTTP/1.1 mirror of a folder on a loopback address, answering GET with byte ranges as a
// real server does, except where a test tells it to misbehave. Every request is recorded, so a
// test can tell which parts of which file were fetched. One thread per connection; everything
// is stopped and joined when the object goes away.
class FaultMirror {
public:
    enum class Fault {
        WrongBytes, // the bytes of the covered range are inverted
        NotFound,   // "404 Not Found" for the whole file
        CutBody,    // the connection is closed halfway through the covered part of the body
        Stall,      // the header is sent, then nothing until the client or the mirror gives up
        Silent,     // the request is read, then nothing at all is sent
        WholeFile,  // a range request is answered "200 OK" with the whole file
        Trickle,    // the header is sent at once, the body at about 2 KB/s
    };

    struct FaultRule {
        std::string path; // request path, e.g. "/mirror/1.0/a.bin"
        Fault fault = Fault::WrongBytes;
        // The answers to requests that begin in the file bytes [from, to) are spoilt, within
        // those bytes.
        uint64_t from = 0;
        uint64_t to = std::numeric_limits<uint64_t>::max();
        int times = -1; // how many answers it spoils; -1: every one
    };

    struct Request {
        std::string path;
        bool hasRange = false;
        uint64_t from = 0;          // first byte asked for (0 without a range)
        std::optional<uint64_t> to; // last byte asked for, when the range names it
        bool spoilt = false;        // a fault rule changed the answer
    };

    // Serves `root` on `address` (any 127.x.y.z) at a free port.
    explicit FaultMirror(std::filesystem::path root, const std::string& address = "127.0.0.1");
    ~FaultMirror();
    FaultMirror(const FaultMirror&) = delete;
    FaultMirror& operator=(const FaultMirror&) = delete;

    void AddFault(const FaultRule& rule);
    // Every answer waits this long before its header goes out (slows a download down).
    void SetAnswerDelay(std::chrono::milliseconds delay);

    std::string baseUrl() const; // "http://<address>:<port>"
    std::vector<Request> requests() const;
    void ClearRequests();

private:
    struct Connection;
    struct Answer;

    void Accept();
    void ReapFinished(bool all);
    // One connection: requests are answered until the client or a fault ends it.
    void Serve(int fd);
    // The next request header from the connection; false when it ends first.
    bool ReadHeader(int fd, std::string& pending, std::string& header) const;
    Answer Plan(const std::string& path, const std::string& rangeHeader, bool& spoilt);
    static std::string HeadOf(const Answer& answer, bool keepAlive);
    bool SendBody(int fd, const Answer& answer) const;
    void WaitForHangUp(int fd) const;

    std::filesystem::path m_root;
    std::string m_address;
    uint16_t m_port = 0;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int64_t> m_delayMs{0};

    mutable std::mutex m_lock; // guards the rules, the request log and the connections
    std::vector<FaultRule> m_rules;
    std::vector<Request> m_requests;
    std::vector<std::unique_ptr<Connection>> m_connections;
    std::thread m_acceptThread;
};

} // namespace testsupport
