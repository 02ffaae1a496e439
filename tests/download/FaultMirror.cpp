/*
 * Runs a minimal HTTP/1.1 file server on a loopback address. It answers GET requests for files
 * under a root folder, supports single byte ranges and keep-alive, and spoils answers according to
 * rules. An accept thread starts one thread per connection; each thread reads request headers,
 * records the request, plans the answer under the rules, waits the configured delay and sends the
 * head and the body. The request log, the rules and the connection list are shared under m_lock.
 * m_stop, checked at least every 50 ms, ends all threads; the destructor sets it, joins the accept
 * thread, shuts down open sockets and joins every connection thread.
 */
#include "FaultMirror.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {

// A header still unfinished after 16384 bytes, or after 10 s without data, ends the connection.
constexpr size_t kMaxHeader = 16384;
constexpr int kPollStepMs = 50;
constexpr auto kIdleLimit = std::chrono::seconds(10);
constexpr size_t kChunk = 65536;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The value of a header field (name in lower case), or empty.
std::string FieldValue(const std::string& header, const std::string& name) {
    // The lower-cased copy has the same length, so offsets found in it index the original header
    // and the value keeps its case. Searching for "\r\n" plus the name skips the request line and
    // matches only at the start of a field.
    const std::string lower = Lower(header);
    const size_t at = lower.find("\r\n" + name + ":");
    if (at == std::string::npos) {
        return "";
    }
    // The offset at + name.size() + 3 steps over the CRLF, the name and the colon, and leading
    // spaces are then skipped: in "\r\nrange: bytes=0-9" the value starts at "bytes".
    const size_t start = header.find_first_not_of(' ', at + name.size() + 3);
    const size_t end = header.find("\r\n", at + 2);
    return start == std::string::npos || start >= end ? "" : header.substr(start, end - start);
}

bool ParseNumber(const std::string& text, uint64_t& value) {
    // Allowing at most 19 digits keeps stoull below 2^64, since 9999999999999999999 still fits, so
    // it cannot overflow or meet a sign or a space.
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoull(text);
    return true;
}

// "bytes=a-b", "bytes=a-" or "bytes=-n"; false for anything else (then the whole file is sent,
// as servers do with a range they do not understand).
bool ParseRange(const std::string& value, uint64_t& from, std::optional<uint64_t>& to,
                bool& suffix) {
    // Only a single range is taken: a comma means a list, which falls back to the whole file.
    if (value.rfind("bytes=", 0) != 0 || value.find(',') != std::string::npos) {
        return false;
    }
    const std::string bounds = value.substr(6);
    const size_t dash = bounds.find('-');
    if (dash == std::string::npos) {
        return false;
    }
    uint64_t first = 0;
    uint64_t last = 0;
    const std::string left = bounds.substr(0, dash);
    const std::string right = bounds.substr(dash + 1);
    // For "bytes=-n", from receives the suffix length n rather than an offset; Plan turns it into
    // one.
    suffix = left.empty();
    if (suffix) {
        if (!ParseNumber(right, last)) {
            return false;
        }
        from = last;
        return true;
    }
    if (!ParseNumber(left, first)) {
        return false;
    }
    from = first;
    if (!right.empty()) {
        // An end before the start is rejected; the end stays inclusive, so "bytes=0-99" gives from
        // 0 and to 99.
        if (!ParseNumber(right, last) || last < first) {
            return false;
        }
        to = last;
    }
    return true;
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of SIGPIPE; an
        // interrupted send is retried, and a partial one continues from where it stopped.
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool SendAll(int fd, const std::string& text) {
    return SendAll(fd, text.data(), text.size());
}

} // namespace

// A served connection: its socket, its thread, and a flag the thread sets at the end so that
// ReapFinished can join it without blocking.
struct FaultMirror::Connection {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> done{false};
};

// What one request is answered with.
struct FaultMirror::Answer {
    int status = 200;
    std::filesystem::path file;
    uint64_t fileSize = 0;
    uint64_t start = 0; // body: file bytes [start, end)
    uint64_t end = 0;
    std::vector<std::pair<uint64_t, uint64_t>> inverted; // file ranges sent inverted
    std::optional<uint64_t> cutAt;                       // file offset where the body stops
    bool stall = false;
    bool silent = false;
    bool trickle = false;
};

FaultMirror::FaultMirror(std::filesystem::path root, const std::string& address)
    : m_root(std::move(root)), m_address(address) {
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        throw std::system_error(errno, std::generic_category(), "FaultMirror socket");
    }
    const int on = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    // Only 127.x.x.x addresses are accepted, checked on the first octet of the parsed address.
    if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 ||
        (ntohl(bound.sin_addr.s_addr) >> 24) != 127) {
        close(m_listener);
        throw std::invalid_argument("FaultMirror serves loopback addresses only: " + address);
    }
    socklen_t length = sizeof(bound);
    // sin_port is left at 0, so the system picks a free port, which getsockname then reads back
    // for m_port.
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0 ||
        listen(m_listener, 64) != 0 ||
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        const int error = errno;
        close(m_listener);
        throw std::system_error(error, std::generic_category(), "FaultMirror bind " + address);
    }
    m_port = ntohs(bound.sin_port);
    // The accept thread starts only once m_port is set, so baseUrl is valid as soon as
    // construction ends.
    m_acceptThread = std::thread([this] { Accept(); });
}

FaultMirror::~FaultMirror() {
    // Joining the accept thread first means no connection is added while the others are shut down.
    // shutdown makes their reads end and their sends fail, and ReapFinished(true) then joins every
    // thread and closes its socket.
    m_stop = true;
    m_acceptThread.join();
    close(m_listener);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& connection : m_connections) {
            shutdown(connection->fd, SHUT_RDWR);
        }
    }
    ReapFinished(true);
}

void FaultMirror::AddFault(const FaultRule& rule) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_rules.push_back(rule);
}

void FaultMirror::SetAnswerDelay(std::chrono::milliseconds delay) {
    // The delay is read again for each request, so a change applies to requests that arrive
    // afterwards, including those on connections already open.
    m_delayMs = delay.count();
}

std::string FaultMirror::baseUrl() const {
    return "http://" + m_address + ":" + std::to_string(m_port);
}

// Returns a copy taken under the lock, so callers can poll it while connection threads append.
std::vector<FaultMirror::Request> FaultMirror::requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

void FaultMirror::ClearRequests() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.clear();
}

void FaultMirror::Accept() {
    while (!m_stop) {
        ReapFinished(false);
        pollfd waiting{m_listener, POLLIN, 0};
        // Polling with a timeout lets the loop notice m_stop and reap finished connections every
        // 50 ms even when no client connects.
        if (poll(&waiting, 1, kPollStepMs) <= 0) {
            continue;
        }
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        // The Connection lives behind a unique_ptr, so this reference stays valid while the vector
        // grows.
        Connection& served = *connection;
        std::lock_guard<std::mutex> guard(m_lock);
        m_connections.push_back(std::move(connection));
        served.thread = std::thread([this, &served] {
            Serve(served.fd);
            shutdown(served.fd, SHUT_RDWR);
            served.done = true;
        });
    }
}

void FaultMirror::ReapFinished(bool all) {
    std::vector<std::unique_ptr<Connection>> finished;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Keeps unfinished connections at the front and moves the rest out; with all set, every
        // connection is taken. The joins happen after the lock is released, because threads still
        // serving take m_lock themselves.
        auto keep = std::stable_partition(
            m_connections.begin(), m_connections.end(),
            [all](const std::unique_ptr<Connection>& c) { return !all && !c->done; });
        std::move(keep, m_connections.end(), std::back_inserter(finished));
        m_connections.erase(keep, m_connections.end());
    }
    for (const auto& connection : finished) {
        connection->thread.join();
        close(connection->fd);
    }
}

FaultMirror::Answer FaultMirror::Plan(const std::string& path, const std::string& rangeHeader,
                                      bool& spoilt) {
    Answer answer;
    // The query string is dropped and leading slashes removed, so "/mirror/1.0/a.bin?x" maps to
    // root/mirror/1.0/a.bin; any ".." in the path, or a path that is not a regular file, answers
    // 404.
    const std::string relative = path.substr(0, path.find('?'));
    const size_t nameStart = relative.find_first_not_of('/');
    answer.file = m_root / (nameStart == std::string::npos ? "" : relative.substr(nameStart));
    std::error_code error;
    if (relative.find("..") != std::string::npos ||
        !std::filesystem::is_regular_file(answer.file, error)) {
        answer.status = 404;
        return answer;
    }
    answer.fileSize = std::filesystem::file_size(answer.file, error);
    answer.end = answer.fileSize;

    uint64_t from = 0;
    std::optional<uint64_t> to;
    bool suffix = false;
    const bool ranged = !rangeHeader.empty() && ParseRange(rangeHeader, from, to, suffix);
    if (ranged) {
        // Worked example with a 100000-byte file: "bytes=-500" gives [99500, 100000),
        // "bytes=70000-" gives [70000, 100000), "bytes=0-999999" is clipped to [0, 100000), and
        // both "bytes=100000-" and "bytes=-0" answer 416.
        if (suffix && from > 0) {
            answer.start = answer.fileSize - std::min(from, answer.fileSize);
        } else if (suffix || from >= answer.fileSize) {
            answer.status = 416;
            return answer;
        } else {
            answer.start = from;
            answer.end = to ? std::min(*to + 1, answer.fileSize) : answer.fileSize;
        }
        answer.status = 206;
    }

    std::lock_guard<std::mutex> guard(m_lock);
    for (FaultRule& rule : m_rules) {
        // A rule aims at the requests that begin in its range: a client reading a whole-file
        // answer only up to what it needs (the engine does so for the first piece) must not
        // use a rule up.
        const bool aimedAt =
            (answer.start >= rule.from && answer.start < rule.to) || rule.fault == Fault::NotFound;
        // A count above zero is used up by one for each spoilt answer, a count of zero skips the
        // rule, and a count below zero is never decremented.
        if (rule.path != relative || rule.times == 0 || !aimedAt) {
            continue;
        }
        // The overlap runs from the answer's start to the nearer of the rule's end and the
        // answer's end: a request for [65536, 131072) under a rule over [0, 100000) spoils [65536,
        // 100000).
        const uint64_t overlapStart = answer.start;
        const uint64_t overlapEnd = std::min(rule.to, answer.end);
        if (rule.times > 0) {
            --rule.times;
        }
        // Several rules may hit one answer and their effects add up; only NotFound returns at
        // once.
        spoilt = true;
        switch (rule.fault) {
        case Fault::NotFound:
            answer.status = 404;
            return answer;
        case Fault::WholeFile:
            answer.status = 200;
            answer.start = 0;
            answer.end = answer.fileSize;
            break;
        case Fault::WrongBytes:
            answer.inverted.emplace_back(overlapStart, overlapEnd);
            break;
        case Fault::CutBody:
            // The body stops halfway through the overlap: for [65536, 131072) it ends at 98304,
            // short of the announced Content-Length.
            answer.cutAt = overlapStart + (overlapEnd - overlapStart) / 2;
            break;
        case Fault::Stall:
            answer.stall = true;
            break;
        case Fault::Silent:
            answer.silent = true;
            break;
        case Fault::Trickle:
            answer.trickle = true;
            break;
        }
    }
    return answer;
}

bool FaultMirror::ReadHeader(int fd, std::string& pending, std::string& header) const {
    // pending carries any bytes read past the previous header, so a pipelined request is parsed
    // without another read.
    auto lastActivity = std::chrono::steady_clock::now();
    size_t headerEnd = pending.find("\r\n\r\n");
    while (headerEnd == std::string::npos) {
        if (m_stop || pending.size() > kMaxHeader ||
            std::chrono::steady_clock::now() - lastActivity > kIdleLimit) {
            return false;
        }
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, kPollStepMs) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<size_t>(got));
        lastActivity = std::chrono::steady_clock::now();
        headerEnd = pending.find("\r\n\r\n");
    }
    // The header keeps the CRLF that ends its last field, so FieldValue finds an end for every
    // field; the blank line itself is dropped from pending.
    header = pending.substr(0, headerEnd + 2);
    pending.erase(0, headerEnd + 4);
    return true;
}

std::string FaultMirror::HeadOf(const Answer& answer, bool keepAlive) {
    std::string head;
    switch (answer.status) {
    case 404:
        head = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n";
        break;
    case 416:
        head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n"
               "Content-Range: bytes */" +
               std::to_string(answer.fileSize) + "\r\n";
        break;
    default:
        head = answer.status == 206 ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        head += "Content-Type: application/octet-stream\r\nAccept-Ranges: bytes\r\n";
        // Content-Length always announces the whole planned range, even when cutAt will stop the
        // body early.
        head += "Content-Length: " + std::to_string(answer.end - answer.start) + "\r\n";
        if (answer.status == 206) {
            head += "Content-Range: bytes " + std::to_string(answer.start) + "-" +
                    std::to_string(answer.end - 1) + "/" + std::to_string(answer.fileSize) + "\r\n";
        }
        break;
    }
    return head + "Connection: " + (keepAlive ? "keep-alive" : "close") + "\r\n\r\n";
}

bool FaultMirror::SendBody(int fd, const Answer& answer) const {
    const int file = open(answer.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const uint64_t end = answer.cutAt ? *answer.cutAt : answer.end;
    // A trickle: 200 bytes every 100 ms.
    const uint64_t chunkSize = answer.trickle ? 200 : kChunk;
    // The buffer is always 65536 bytes; a trickle uses only its first 200.
    std::vector<char> chunk(kChunk);
    bool sent = true;
    for (uint64_t at = answer.start; sent && at < end && !m_stop;) {
        // A trickle sleeps before every chunk but the first: a 65536-byte piece takes 328 chunks
        // and so about 33 s.
        if (answer.trickle && at != answer.start) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const size_t want = static_cast<size_t>(std::min<uint64_t>(chunkSize, end - at));
        const ssize_t got = pread(file, chunk.data(), want, static_cast<off_t>(at));
        if (got <= 0) {
            sent = false;
            break;
        }
        // Each inverted file range is moved into the chunk's frame by subtracting the chunk's file
        // offset, and the bytes it covers are complemented before sending.
        for (const auto& [first, last] : answer.inverted) {
            for (uint64_t i = std::max(first, at); i < std::min(last, at + got); ++i) {
                chunk[i - at] = static_cast<char>(~chunk[i - at]);
            }
        }
        sent = SendAll(fd, chunk.data(), static_cast<size_t>(got));
        at += static_cast<uint64_t>(got);
    }
    close(file);
    return sent;
}

void FaultMirror::WaitForHangUp(int fd) const {
    while (!m_stop) {
        pollfd waiting{fd, POLLIN, 0};
        char sink[1024];
        // Returns once the peer closes or fails; anything it sends in the meantime is read and
        // dropped.
        if (poll(&waiting, 1, kPollStepMs) > 0 && recv(fd, sink, sizeof(sink), 0) <= 0) {
            return;
        }
    }
}

void FaultMirror::Serve(int fd) {
    std::string pending;
    std::string header;
    while (ReadHeader(fd, pending, header)) {
        const std::string line = header.substr(0, header.find("\r\n"));
        const size_t firstSpace = line.find(' ');
        const size_t secondSpace = line.find(' ', firstSpace + 1);
        if (firstSpace == std::string::npos || secondSpace == std::string::npos) {
            SendAll(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n");
            return;
        }
        if (line.substr(0, firstSpace) != "GET") {
            SendAll(fd, "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n");
            return;
        }
        // Keep-alive holds only for HTTP/1.1 without "Connection: close"; an HTTP/1.0 request
        // always closes.
        const bool keepAlive = line.substr(secondSpace + 1) == "HTTP/1.1" &&
                               Lower(FieldValue(header, "connection")) != "close";

        Request request;
        request.path = line.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        const std::string rangeHeader = FieldValue(header, "range");
        bool suffix = false;
        // The range is parsed again into the recorded request; for a suffix range, from holds the
        // suffix length.
        request.hasRange =
            !rangeHeader.empty() && ParseRange(rangeHeader, request.from, request.to, suffix);
        const Answer answer = Plan(request.path, rangeHeader, request.spoilt);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_requests.push_back(request);
        }
        const auto delayEnd =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(m_delayMs.load());
        // Sleeping in 2 ms steps lets the destructor cut a long delay short.
        while (!m_stop && std::chrono::steady_clock::now() < delayEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }

        // Silent sends nothing and stall sends only the head; both then hold the connection open
        // until the client hangs up.
        if (answer.silent) {
            WaitForHangUp(fd);
            return;
        }
        if (!SendAll(fd, HeadOf(answer, keepAlive))) {
            return;
        }
        if (answer.stall) {
            WaitForHangUp(fd);
            return;
        }
        const bool hasBody = answer.status == 200 || answer.status == 206;
        // A cut body leaves the stream out of step with its Content-Length, so the connection ends
        // after it, as it does after a failed send or without keep-alive.
        if ((hasBody && !SendBody(fd, answer)) || answer.cutAt || !keepAlive) {
            return;
        }
    }
}

} // namespace testsupport
