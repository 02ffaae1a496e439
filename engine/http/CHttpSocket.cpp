/*
 * Implements one HTTP/1.1 GET connection to a mirror host over IPv4 TCP. Connect resolves
 * host:port into a per-key address list in m_addressCache. It hands each address out once in
 * resolver order, then picks by a random draw weighted by measured bytes per millisecond, which
 * UpdateWeight writes back when a request ends. A request runs FormatRequestHeader, SendRequest,
 * GetResponseHeader, then Receive until the body is read, and ends with EndRequest (keeps a
 * reusable connection) or Reset (closes it). Header and small body reads share one read buffer, so
 * body bytes that came with the header are served first, and every wait polls the socket together
 * with the optional cancel descriptor.
 */
#include "http/CHttpSocket.h"

#include "core/TzkLog.h"
#include "core/TzkRandom.h"
#include "http/CHttpCancel.h"
#include "platform/SteadyClock.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace TZK::NETWORK {

using TZK::CORE::WriteLog;

namespace {

// Large enough that a whole piece arrives in a few system calls; the header is taken from the
// front of the first read and the body bytes behind it are kept for Receive. Smaller reads of
// the body (blocks) are served from one read of this size.
constexpr size_t kReadBufferSize = size_t{64} * 1024;

// Default resolver: appends every IPv4 TCP result of getaddrinfo in the order returned and answers
// 0, or the getaddrinfo error code with nothing appended.
int ResolveWithSystem(const std::string& host, int port, std::vector<sockaddr_in>& addresses) {
    addrinfo hints{};
    hints.ai_flags = AI_PASSIVE;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* result = nullptr;
    // The port goes in as a decimal service string, so the returned addresses already carry it in
    // sin_port.
    const std::string service = std::to_string(port);
    const int error = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
    if (error != 0) {
        return error;
    }
    for (const addrinfo* item = result; item != nullptr; item = item->ai_next) {
        // The length check keeps the memcpy below inside the result's own address.
        if (item->ai_family == AF_INET && item->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in address{};
            std::memcpy(&address, item->ai_addr, sizeof(address));
            addresses.push_back(address);
        }
    }
    freeaddrinfo(result);
    return 0;
}

void FormatDotted(const sockaddr_in& address, char* szText, size_t nSize) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.sin_addr.s_addr);
    std::snprintf(szText, nSize, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

// Lowers ASCII letters only and keeps the length, so an offset into the result is the same offset
// into the input; GetHeaderField relies on that.
std::string ToLower(const char* szText, size_t nLength) {
    std::string lower(szText, nLength);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Clamped so that callers can subtract the result from an int time-out.
int MillisecondsSince(uint64_t nStart) {
    const uint64_t elapsed = platform::SteadyMilliseconds() - nStart;
    return static_cast<int>(std::min<uint64_t>(elapsed, INT32_MAX));
}

} // namespace

// Each socket owns its generator, reached only through the lambda; SetResolver and SetRandomSource
// replace these defaults.
CHttpSocket::CHttpSocket() : m_readBuffer(kReadBufferSize), m_resolver(ResolveWithSystem) {
    auto pRandom = std::make_shared<TZK::CORE::TzkRandom>();
    m_random = [pRandom]() { return pRandom->Next(); };
}

CHttpSocket::~CHttpSocket() {
    CloseSocket();
}

// An existing descriptor is kept. SOCK_CLOEXEC keeps the descriptor out of child processes.
bool CHttpSocket::Socket() {
    if (m_hSocket >= 0) {
        return true;
    }
    m_hSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (m_hSocket < 0) {
        WriteLog("%s,Create Socket Error,Code=%d", "CHttpSocket::Socket", errno);
        return false;
    }
    return true;
}

// Splits the receive time-out for both directions: 15000 ms gives 15 s and 0 us, 2500 ms gives 2 s
// and 500000 us. The send time-out bounds the blocking send in SendRequest.
bool CHttpSocket::SetTimeout() {
    timeval timeout{};
    timeout.tv_sec = m_nReceiveTimeoutMs / 1000;
    timeout.tv_usec = static_cast<suseconds_t>(m_nReceiveTimeoutMs % 1000) * 1000;
    if (setsockopt(m_hSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0 ||
        setsockopt(m_hSocket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0) {
        WriteLog("%s,SetSockOpt Error,Code=%d", "CHttpSocket::SetTimeout", errno);
        return false;
    }
    return true;
}

// Non-blocking only for the connect. It waits for writability under the connect time-out and the
// cancel signal, then reads SO_ERROR for the outcome. The saved flags are restored on success, so
// later sends block again.
bool CHttpSocket::ConnectWithTimeout(const sockaddr_in& address) {
    // A blocking connect to an address that drops packets would hold the worker for minutes.
    const int flags = fcntl(m_hSocket, F_GETFL, 0);
    if (flags < 0 || fcntl(m_hSocket, F_SETFL, flags | O_NONBLOCK) != 0) {
        return false;
    }
    // An immediate success skips the wait; any error other than EINPROGRESS fails with connect's
    // errno.
    int result = connect(m_hSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    if (result != 0 && errno == EINPROGRESS) {
        if (!WaitForSocket(POLLOUT, m_nConnectTimeoutMs)) {
            return false;
        }
        int error = 0;
        socklen_t length = sizeof(error);
        if (getsockopt(m_hSocket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            return false;
        }
        // errno carries the connect failure so that Connect's log line reports it.
        errno = error;
        result = error == 0 ? 0 : -1;
    }
    if (result != 0) {
        return false;
    }
    return fcntl(m_hSocket, F_SETFL, flags) == 0;
}

// True when a connection to szHost:nPort is ready for SendRequest, either the kept one or a new
// one to the address getaddrbyname picks. When nothing is connected, the caller must already have
// created the socket with Socket(); only the path that drops a kept connection creates one here. A
// cancel seen at entry fails before any network work.
bool CHttpSocket::Connect(const char* szHost, int nPort) {
    if (IsCancelled()) {
        WriteLog("%s,Connect Error,Code=%d,IP=%s", "CHttpSocket::Connect", ECANCELED,
                 m_szServerAddress);
        return false;
    }
    if (m_bConnected) {
        // The open connection carries the next request only when it leads to the same server,
        // the last response was read to its end and the server has not closed it meanwhile.
        if (m_strConnectedKey == std::string(szHost) + ":" + std::to_string(nPort) &&
            IsReusable() && !HasIdleConnectionEnded()) {
            // The speed of the address is measured per request, not across idle time.
            m_nRecvBytes = 0;
            m_nConnectTime = platform::SteadyMilliseconds();
            return true;
        }
        // A kept connection that cannot serve this request is dropped, and a fresh socket is made
        // for the new connect.
        CloseSocket();
        if (!Socket()) {
            return false;
        }
    }
    // On a fresh connection the speed measurement starts before the connect, so connect time
    // counts against the address.
    m_nRecvBytes = 0;
    m_nConnectTime = platform::SteadyMilliseconds();
    m_nPort = nPort;
    m_szPeerAddress[0] = '\0';
    // A kept connection closed here had its speed recorded when its last request ended.
    m_pCurrentAddress = nullptr;
    // Also stored as m_pCurrentAddress. Null when resolving failed or no address has a positive
    // weight.
    HttpAddressEntry* pEntry = getaddrbyname(szHost, nPort);
    if (pEntry == nullptr) {
        WriteLog("%s ,add_info is null,szHostName=%s,mapsize=%d", "CHttpSocket::Connect", szHost,
                 static_cast<int>(m_addressCache.size()));
        return false;
    }
    FormatDotted(pEntry->address, m_szServerAddress, sizeof(m_szServerAddress));
    // Its result does not stop the connect.
    SetTimeout();
    if (!ConnectWithTimeout(pEntry->address)) {
        WriteLog("%s,Connect Error,Code=%d,IP=%s", "CHttpSocket::Connect", errno,
                 m_szServerAddress);
        // A socket whose connect failed cannot be connected again.
        CloseSocket();
        return false;
    }
    m_bConnected = true;
    // Known from the connect on, so that an answer without body (404) still names the mirror.
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    if (getpeername(m_hSocket, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        FormatDotted(peer, m_szPeerAddress, sizeof(m_szPeerAddress));
    }
    // Restarts with each new connection; EndRequest compares it with kMaxRequestsPerConnection.
    m_nRequestsOnConnection = 0;
    // Compared on the next Connect to decide reuse.
    m_strConnectedKey = std::string(szHost) + ":" + std::to_string(nPort);
    return true;
}

// Loops until the whole request is written, since send may write less than asked, and retries on
// EINTR. MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
bool CHttpSocket::SendRequest() {
    int nSent = 0;
    while (nSent < m_nRequestLength) {
        const ssize_t n = send(m_hSocket, m_szRequest + nSent,
                               static_cast<size_t>(m_nRequestLength - nSent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            WriteLog("%s,Send Error, IP=%s,Code=%d", "CHttpSocket::SendRequest", m_szServerAddress,
                     errno);
            return false;
        }
        nSent += static_cast<int>(n);
    }
    ++m_nRequestsOnConnection;
    return true;
}

// Reads until the blank line ends the header, copies the header into m_szHeader and leaves the
// body bytes behind it in the read buffer. Later calls return the stored header until
// ClearResponseHeader. The header time-out bounds the whole read from the first call, not each
// recv.
const char* CHttpSocket::GetResponseHeader(int& nSize) {
    if (m_bHeaderRead != 0) {
        nSize = m_nHeaderSize;
        return m_szHeader;
    }
    const uint64_t start = platform::SteadyMilliseconds();
    m_bHeaderTimedOut = false;
    // Bytes left over from an earlier response never belong to this one.
    m_nReadPos = 0;
    m_nReadEnd = 0;
    for (;;) {
        const char* pData = m_readBuffer.data();
        const char* pEnd = pData + m_nReadEnd;
        static constexpr char kTerminator[] = "\r\n\r\n";
        // Searched over all bytes so far, so a terminator split across two reads is still found.
        const char* pTerminator = std::search(pData, pEnd, kTerminator, kTerminator + 4);
        if (pTerminator != pEnd) {
            const size_t nHeader = static_cast<size_t>(pTerminator - pData) + 4;
            // A header too large for m_szHeader is refused even when its terminator arrived, for
            // example 4100 bytes against the 4096-byte limit.
            if (nHeader > static_cast<size_t>(kHeaderBufferSize)) {
                break;
            }
            std::memcpy(m_szHeader, pData, nHeader);
            m_szHeader[nHeader] = '\0';
            m_nHeaderSize = static_cast<int>(nHeader);
            // The body starts right after the terminator; ReceiveFromSocket hands these bytes out
            // before reading the socket.
            m_nReadPos = nHeader;
            m_bHeaderRead = 1;
            m_nLinePos = 0;
            ParseResponseFields();
            nSize = m_nHeaderSize;
            return m_szHeader;
        }
        // No terminator within kHeaderBufferSize bytes means the header can never fit, so reading
        // stops.
        if (m_nReadEnd >= static_cast<size_t>(kHeaderBufferSize)) {
            break;
        }
        // Each read gets only what is left of the header time-out: 3000 ms with 2200 spent allows
        // 800 ms. Once the time is used up the wait is 0, so the poll returns at once with
        // ETIMEDOUT.
        const ssize_t n =
            ReceiveWaiting(m_readBuffer.data() + m_nReadEnd, m_readBuffer.size() - m_nReadEnd,
                           std::max(m_nHeaderTimeoutMs - MillisecondsSince(start), 0));
        if (n <= 0) {
            // n == 0 means the server closed the connection. Only a timed-out wait sets the flag
            // that HasHeaderTimedOut reports.
            m_bHeaderTimedOut = n < 0 && errno == ETIMEDOUT;
            WriteLog("%s,Recv Error,IP=%s,Code=%d,time=%d", "CHttpSocket::GetResponseHeader",
                     m_szServerAddress, n == 0 ? 0 : errno, MillisecondsSince(start));
            return nullptr;
        }
        m_nReadEnd += static_cast<size_t>(n);
    }
    WriteLog("%s,Header too long,IP=%s,Size=%d", "CHttpSocket::GetResponseHeader",
             m_szServerAddress, static_cast<int>(m_nReadEnd));
    // Dropping the partial header keeps its bytes from being served as body.
    m_nReadPos = 0;
    m_nReadEnd = 0;
    return nullptr;
}

// Derives what body reads and reuse need. Content-Length becomes -1 when it is absent, negative or
// not a number. The keep-alive flag records whether the server keeps the connection.
void CHttpSocket::ParseResponseFields() {
    char szValue[kFieldBufferSize];
    m_nContentLength = -1;
    m_nBodyReceived = 0;
    if (GetHeaderField("content-length", szValue, sizeof(szValue)) > 0) {
        char* pEnd = nullptr;
        errno = 0;
        const long long nLength = std::strtoll(szValue, &pEnd, 10);
        // errno catches overflow and pEnd catches a value without digits: "abc" leaves pEnd at
        // szValue and the length unknown.
        if (errno == 0 && pEnd != szValue && nLength >= 0) {
            m_nContentLength = nLength;
        }
    }
    const std::string statusLine = ToLower(m_szHeader, std::strcspn(m_szHeader, "\r\n"));
    const bool bHttp11 = statusLine.rfind("http/1.1", 0) == 0;
    std::string connection;
    if (GetHeaderField("connection", szValue, sizeof(szValue)) >= 0) {
        connection = ToLower(szValue, std::strlen(szValue));
    }
    // HTTP/1.1 keeps the connection unless Connection names close; other versions keep it only
    // when Connection names keep-alive. "HTTP/1.1 206" with "Connection: Keep-Alive" gives true.
    // "HTTP/1.0 200" without a Connection field gives false.
    m_bServerKeepsAlive = bHttp11 ? connection.find("close") == std::string::npos
                                  : connection.find("keep-alive") != std::string::npos;
}

bool CHttpSocket::IsCancelled() const {
    return m_pCancel != nullptr && m_pCancel->IsCancelled();
}

// The cancel descriptor joins the poll only when there is one. EINTR restarts the poll with the
// time left.
bool CHttpSocket::WaitForSocket(short nEvents, int nTimeoutMs) {
    const int hCancel = m_pCancel != nullptr ? m_pCancel->GetWaitHandle() : -1;
    pollfd fds[2] = {{m_hSocket, nEvents, 0}, {hCancel, POLLIN, 0}};
    const uint64_t start = platform::SteadyMilliseconds();
    int ready = 0;
    do {
        const int remaining = nTimeoutMs - MillisecondsSince(start);
        ready = poll(fds, hCancel >= 0 ? 2 : 1, std::max(remaining, 0));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        errno = ETIMEDOUT;
        return false;
    }
    // Cancellation wins over a socket that is also ready.
    if (IsCancelled()) {
        errno = ECANCELED;
        return false;
    }
    return ready > 0;
}

// Tries a non-blocking recv first and polls only when nothing is queued, so data already there is
// taken without a wait. The time-out applies to each wait, not to the whole call. Returns 0 on an
// orderly close.
ssize_t CHttpSocket::ReceiveWaiting(char* pBuffer, size_t nSize, int nTimeoutMs) {
    for (;;) {
        if (IsCancelled()) {
            errno = ECANCELED;
            return -1;
        }
        const ssize_t n = recv(m_hSocket, pBuffer, nSize, MSG_DONTWAIT);
        if (n >= 0) {
            return n;
        }
        if (errno == EINTR) {
            continue;
        }
        if ((errno != EAGAIN && errno != EWOULDBLOCK) ||
            !WaitForSocket(POLLIN, nTimeoutMs)) {
            return -1;
        }
    }
}

// Zero-time poll. Between requests nothing should arrive, so readable data, a hang-up or error
// events all block reuse, and a failing poll (-1) counts the same.
bool CHttpSocket::HasIdleConnectionEnded() const {
    pollfd pfd{m_hSocket, POLLIN | POLLRDHUP, 0};
    return poll(&pfd, 1, 0) != 0;
}

// Serves bytes held in the read buffer first. For a small read with the buffer empty, it refills
// the buffer with one larger recv, capped by the body bytes still due so that nothing of a next
// response is taken. A 16384-byte read with 40000 bytes due reads up to 40000 and hands out 16384.
// A read as large as the buffer, or one with no more than nSize bytes due, goes straight to the
// socket.
int CHttpSocket::ReceiveFromSocket(char* pBuffer, int nSize, int nTimeoutMs) {
    if (m_nReadPos == m_nReadEnd && static_cast<size_t>(nSize) < m_readBuffer.size()) {
        size_t nWanted = m_readBuffer.size();
        if (m_nContentLength >= 0) {
            nWanted = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(nWanted),
                                                            m_nContentLength - m_nBodyReceived));
        }
        if (nWanted > static_cast<size_t>(nSize)) {
            const ssize_t n = ReceiveWaiting(m_readBuffer.data(), nWanted, nTimeoutMs);
            // A close (0) or failure (-1) passes through with the buffer left empty.
            if (n <= 0) {
                return static_cast<int>(n);
            }
            m_nReadPos = 0;
            m_nReadEnd = static_cast<size_t>(n);
        }
    }
    if (m_nReadPos < m_nReadEnd) {
        const size_t n = std::min(static_cast<size_t>(nSize), m_nReadEnd - m_nReadPos);
        std::memcpy(pBuffer, m_readBuffer.data() + m_nReadPos, n);
        m_nReadPos += n;
        return static_cast<int>(n);
    }
    return static_cast<int>(ReceiveWaiting(pBuffer, static_cast<size_t>(nSize), nTimeoutMs));
}

// Each delivered byte counts toward the address speed (m_nRecvBytes) and toward the body end
// (m_nBodyReceived). Any end or failure closes the socket. errno is restored afterwards because
// logging and close may change it.
int CHttpSocket::Receive(char* pBuffer, int nSize, int nTimeoutMs) {
    if (!m_bConnected || pBuffer == nullptr || nSize <= 0) {
        return -1;
    }
    // Past the announced end of the body a kept-alive connection would only wait for the
    // time-out: the body is over.
    if (m_nContentLength >= 0) {
        // With Content-Length 1000 and 900 received, a 4096-byte read shrinks to 100. At 1000
        // received it becomes 0, and the call returns 0 and closes the socket without reading.
        nSize = static_cast<int>(std::min<int64_t>(nSize, m_nContentLength - m_nBodyReceived));
    }
    // A negative time-out means the receive time-out; a given one is capped by it, so 500 against
    // 15000 waits 500.
    const int nWait =
        nTimeoutMs < 0 ? m_nReceiveTimeoutMs : std::min(nTimeoutMs, m_nReceiveTimeoutMs);
    const int n = nSize > 0 ? ReceiveFromSocket(pBuffer, nSize, nWait) : 0;
    if (n <= 0) {
        const int nError = n == 0 ? 0 : errno;
        WriteLog("%s,Recv Error,File=%s,IP=%s,code=%d,time=%d", "CHttpSocket::Receive",
                 m_szRequestPath, m_szServerAddress, nError, MillisecondsSince(m_nConnectTime));
        CloseSocket();
        errno = nError;
        return n;
    }
    m_nRecvBytes += n;
    m_nBodyReceived += n;
    return n;
}

// Also drops everything tied to the connection (read-ahead bytes, request count, reuse key), so
// the next Connect opens afresh. Closing an already closed socket reports success.
bool CHttpSocket::CloseSocket() {
    if (m_hSocket < 0) {
        return true;
    }
    const int result = close(m_hSocket);
    // Linux releases the descriptor even when close reports an error: never close it twice.
    m_hSocket = -1;
    m_bConnected = false;
    m_nReadPos = 0;
    m_nReadEnd = 0;
    m_nRequestsOnConnection = 0;
    m_strConnectedKey.clear();
    if (result != 0) {
        WriteLog("%s,CloseSocket Error,Code=%d", "CHttpSocket::CloseSocket", errno);
        return false;
    }
    return true;
}

int CHttpSocket::FormatRequestHeader(const char* szHost, const char* szPath, int64_t nFrom,
                                     int64_t nTo) {
    std::string request = "GET ";
    request += szPath;
    request += " HTTP/1.1\r\nHost:";
    request += szHost;
    // The port joins the Host line only when it is not 80.
    if (m_nPort != 80) {
        request += ":" + std::to_string(m_nPort);
    }
    request += "\r\nAccept:*/*\r\n"
               "User-Agent:Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)\r\n"
               "Connection:Keep-Alive\r\n";
    // Also from offset 0: without a range the mirror streams the whole file, and the kept
    // connection is lost after the piece.
    request += "Range: bytes=" + std::to_string(nFrom) + "-";
    // nFrom 0 with nTo 1023 gives "bytes=0-1023"; nTo 0 gives "bytes=0-".
    if (nTo > nFrom) {
        request += std::to_string(nTo);
    }
    request += "\r\n";
    request += "\r\n";
    // The terminating zero needs room too, hence >=. An oversized request leaves an empty buffer
    // and length 0.
    if (request.size() >= static_cast<size_t>(kRequestBufferSize)) {
        m_szRequest[0] = '\0';
        m_nRequestLength = 0;
        return -1;
    }
    std::memcpy(m_szRequest, request.c_str(), request.size() + 1);
    m_nRequestLength = static_cast<int>(request.size());
    return m_nRequestLength;
}

// Copies one line per call from m_nLinePos, including its line end; a line longer than nMaxLength
// - 1 is split across calls. At the end it returns -1 and rewinds to the first line.
int CHttpSocket::GetResponseLine(char* szLine, int nMaxLength) {
    if (m_nHeaderSize <= 0 || m_nLinePos >= m_nHeaderSize || nMaxLength <= 1) {
        m_nLinePos = 0;
        return -1;
    }
    int nLength = 0;
    while (m_nLinePos < m_nHeaderSize && nLength < nMaxLength - 1) {
        const char c = m_szHeader[m_nLinePos++];
        szLine[nLength++] = c;
        if (c == '\n') {
            break;
        }
    }
    szLine[nLength] = '\0';
    return nLength;
}

// Searches a lowered copy but copies from m_szHeader at the same offset, so the value keeps the
// server's letter case, and szName must be lower case. Leading spaces and tabs are skipped, and
// the value is cut to nMaxLength - 1 characters. A repeated field yields its first occurrence; an
// empty value returns 0.
int CHttpSocket::GetHeaderField(const char* szName, char* szValue, int nMaxLength) {
    if (m_nHeaderSize <= 0 || nMaxLength <= 0) {
        return -1;
    }
    // Field names are matched at the start of a line, so "location" never finds
    // "content-location".
    const std::string header = ToLower(m_szHeader, static_cast<size_t>(m_nHeaderSize));
    const std::string key = std::string("\r\n") + szName + ":";
    const size_t found = header.find(key);
    if (found == std::string::npos) {
        return -1;
    }
    size_t start = found + key.size();
    while (start < header.size() && (header[start] == ' ' || header[start] == '\t')) {
        ++start;
    }
    size_t end = header.find("\r\n", start);
    if (end == std::string::npos) {
        end = header.size();
    }
    const size_t nLength = std::min(end - start, static_cast<size_t>(nMaxLength - 1));
    std::memcpy(szValue, m_szHeader + start, nLength);
    szValue[nLength] = '\0';
    return static_cast<int>(nLength);
}

// m_bHeaderRead = 0 makes the next GetResponseHeader read from the socket; the read buffer
// positions are reset there.
void CHttpSocket::ClearResponseHeader() {
    m_nHeaderSize = -1;
    m_szHeader[0] = '\0';
    m_nLinePos = 0;
    m_bHeaderRead = 0;
    m_nContentLength = -1;
    m_nBodyReceived = 0;
    m_bServerKeepsAlive = false;
}

// The body must have a known length, be read exactly to its end, and leave no unread bytes in the
// buffer, so the next response starts cleanly on the stream. A response without Content-Length
// never allows reuse.
bool CHttpSocket::IsReusable() const {
    return m_bConnected && m_bHeaderRead != 0 && m_bServerKeepsAlive && m_nContentLength >= 0 &&
           m_nBodyReceived == m_nContentLength && m_nReadPos == m_nReadEnd;
}

// Truncated to the buffer; Receive's log line and GetRequestPath use it.
void CHttpSocket::SetRequestPath(const char* szPath) {
    std::snprintf(m_szRequestPath, sizeof(m_szRequestPath), "%s", szPath);
}

// Resolves a host:port once and caches its list. Index 0 is a marker (a copy of the first address)
// whose weight tracks whether every address was handed out; the addresses follow from index 1.
// Each address is handed out once in resolver order before the weighted choice takes over. A
// failed or empty resolution is not cached, so the next call resolves again.
HttpAddressEntry* CHttpSocket::getaddrbyname(const char* szHost, int nPort) {
    const std::string key = std::string(szHost) + ":" + std::to_string(nPort);
    if (m_addressCache.find(key) == m_addressCache.end()) {
        std::vector<sockaddr_in> resolved;
        const int error = m_resolver(szHost, nPort, resolved);
        if (error != 0) {
            WriteLog("%s,GetHostName Error szHostName=%s,Code=%d", "CHttpSocket::getaddrbyname",
                     szHost, error);
            return nullptr;
        }
        if (resolved.empty()) {
            WriteLog("%s,No Ip,szHostName=%s,Code=%d", "CHttpSocket::getaddrbyname", szHost, error);
            return nullptr;
        }
        std::vector<HttpAddressEntry> entries;
        entries.reserve(resolved.size() + 1);
        // Three resolved addresses give four entries.
        entries.push_back(HttpAddressEntry{resolved.front(), HttpAddressEntry::kUnused});
        for (const sockaddr_in& address : resolved) {
            entries.push_back(HttpAddressEntry{address, HttpAddressEntry::kUnused});
        }
        m_addressCache.emplace(key, std::move(entries));
    }
    HttpAddressEntry* pEntry = getaddrbyorder(key);
    if (pEntry == nullptr) {
        pEntry = getaddrbyweight(key);
    }
    m_pCurrentAddress = pEntry;
    return pEntry;
}

// Returns the first kUnused address and marks it kHandedOut, a weight of 50 that keeps it in
// weighted draws until measured. Handing out the last one sets the marker, after which the call
// returns null at once. With 2 addresses: the first call gives entry 1, the second gives entry 2
// and sets the marker, and the third returns null.
HttpAddressEntry* CHttpSocket::getaddrbyorder(const std::string& strKey) {
    auto found = m_addressCache.find(strKey);
    if (found == m_addressCache.end() || found->second.size() < 2) {
        return nullptr;
    }
    std::vector<HttpAddressEntry>& entries = found->second;
    if (entries.front().weight == HttpAddressEntry::kAllHandedOut) {
        return nullptr;
    }
    for (size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].weight == HttpAddressEntry::kUnused) {
            entries[i].weight = HttpAddressEntry::kHandedOut;
            if (i + 1 == entries.size()) {
                entries.front().weight = HttpAddressEntry::kAllHandedOut;
            }
            return &entries[i];
        }
    }
    return nullptr;
}

// Index 0, the marker, is skipped. With weights 100 and 50 and a draw of 0.5 for each, the keys
// are about 0.993 and 0.986, so the faster address wins.
HttpAddressEntry* CHttpSocket::getaddrbyweight(const std::string& strKey) {
    auto found = m_addressCache.find(strKey);
    HttpAddressEntry* pBest = nullptr;
    if (found != m_addressCache.end()) {
        // Weighted random sampling: the largest u^(1/weight) wins, so an address is chosen with
        // a probability proportional to its weight.
        double bestKey = -1.0;
        for (size_t i = 1; i < found->second.size(); ++i) {
            HttpAddressEntry& entry = found->second[i];
            if (entry.weight <= 0) {
                continue;
            }
            // Dividing by the largest 32-bit value maps the draw onto [0, 1].
            const double u = static_cast<double>(m_random()) / 4294967295.0;
            const double sampleKey = std::pow(u, 1.0 / static_cast<double>(entry.weight));
            if (sampleKey > bestKey) {
                bestKey = sampleKey;
                pBest = &entry;
            }
        }
    }
    // Null when no address has a positive weight, for example when every one is excluded or
    // unused.
    if (pBest == nullptr) {
        WriteLog("%s,can't get invalid ip,mapsize=%d", "CHttpSocket::getaddrbyweight",
                 static_cast<int>(m_addressCache.size()));
    }
    return pBest;
}

// UpdateWeight leaves kExcluded untouched, so the exclusion outlasts the request.
void CHttpSocket::ExcludeCurrentAddress() {
    if (m_pCurrentAddress != nullptr) {
        m_pCurrentAddress->weight = HttpAddressEntry::kExcluded;
    }
}

// Turns the bytes received since m_nConnectTime into bytes per millisecond, at least kMinimum, so
// the address keeps some chance in the draw. 600000 bytes in 2000 ms give 300; 3000 bytes in 2000
// ms give 1, raised to 5; no bytes give 5. The elapsed floor of 1 ms avoids division by zero.
void CHttpSocket::UpdateWeight() {
    if (m_pCurrentAddress == nullptr || m_pCurrentAddress->weight == HttpAddressEntry::kExcluded) {
        return;
    }
    if (m_nRecvBytes <= 0) {
        m_pCurrentAddress->weight = HttpAddressEntry::kMinimum;
        return;
    }
    const int64_t elapsed = std::max<int64_t>(MillisecondsSince(m_nConnectTime), 1);
    const int64_t speed = std::min<int64_t>(m_nRecvBytes / elapsed, INT32_MAX);
    m_pCurrentAddress->weight =
        static_cast<int32_t>(std::max<int64_t>(speed, HttpAddressEntry::kMinimum));
}

// Keeps the address so the next request's speed lands on it. The header state stays because
// Connect's reuse check reads it, so the caller must call ClearResponseHeader before the next
// GetResponseHeader, which would otherwise return the old header.
void CHttpSocket::EndRequest() {
    if (!IsReusable() || m_nRequestsOnConnection >= kMaxRequestsPerConnection) {
        Reset();
        return;
    }
    UpdateWeight();
    m_szRequest[0] = '\0';
    m_nRequestLength = 0;
    m_szRequestPath[0] = '\0';
    m_nRecvBytes = 0;
}

// UpdateWeight runs before m_nRecvBytes and m_nConnectTime are zeroed, since it measures with
// them.
void CHttpSocket::Reset() {
    CloseSocket();
    UpdateWeight();
    // The measured address is done with; a later failed connect must not overwrite its speed.
    m_pCurrentAddress = nullptr;
    ClearResponseHeader();
    m_szRequest[0] = '\0';
    m_nRequestLength = 0;
    m_szRequestPath[0] = '\0';
    m_szServerAddress[0] = '\0';
    m_szPeerAddress[0] = '\0';
    m_nRecvBytes = 0;
    m_nConnectTime = 0;
    m_nPort = 80;
}

} // namespace TZK::NETWORK
