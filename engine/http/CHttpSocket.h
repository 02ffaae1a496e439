#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <netinet/in.h>
#include <sys/types.h>

namespace TZK::NETWORK {

class CHttpCancel;

// One resolved IPv4 address of a mirror host and what is known about its speed.
struct HttpAddressEntry {
    // -1 resolved, not yet used; 50 handed out in resolution order, not yet measured;
    // >= 5 measured bytes per millisecond; -3 excluded (answered "404 not found").
    // The marker heading each host's list turns -2 once every address was handed out.
    static constexpr int32_t kUnused = -1;
    static constexpr int32_t kAllHandedOut = -2;
    static constexpr int32_t kExcluded = -3;
    static constexpr int32_t kHandedOut = 50;
    static constexpr int32_t kMinimum = 5;

    sockaddr_in address{};
    int32_t weight = kUnused;
};

// One TCP connection to an HTTP mirror: chooses one of the host's addresses by measured speed,
// sends one GET and reads the response header, then the body. Used by one thread only.
class CHttpSocket {
public:
    static constexpr int kRequestBufferSize = 1024;
    static constexpr int kHeaderBufferSize = 4096;
    static constexpr int kPathBufferSize = 1024;
    static constexpr int kFieldBufferSize = 1024;
    static constexpr int kDefaultTimeoutMs = 15000;
    // A mirror that accepted the connection but has not begun its answer within this time is
    // taken as one that never answers; once the answer flows, the longer receive time-out holds.
    static constexpr int kDefaultHeaderTimeoutMs = 3000;
    // A kept connection serves at most this many requests, so that the choice among a host's
    // addresses by measured speed still runs now and then.
    static constexpr int kMaxRequestsPerConnection = 16;

    // Resolves host:port to its IPv4 addresses in resolver order; returns 0 or a resolver error.
    using Resolver =
        std::function<int(const std::string& host, int port, std::vector<sockaddr_in>& addresses)>;
    // Uniform 32-bit random values for the weighted choice.
    using RandomSource = std::function<uint32_t()>;

    CHttpSocket();
    virtual ~CHttpSocket();
    CHttpSocket(const CHttpSocket&) = delete;
    CHttpSocket& operator=(const CHttpSocket&) = delete;

    bool Socket();
    bool Connect(const char* szHost, int nPort);
    bool SetTimeout();
    // Sends the request text built by FormatRequestHeader.
    bool SendRequest();
    // The response header (read once per request), or null on failure.
    const char* GetResponseHeader(int& nSize);
    // Body bytes; <= 0 when the connection ended or failed (the socket is then closed). Waits
    // at most nTimeoutMs for data (the receive time-out when negative); errno is ETIMEDOUT when
    // that wait ended it.
    int Receive(char* pBuffer, int nSize, int nTimeoutMs = -1);
    bool CloseSocket();

    // Builds the GET request into the request buffer, always with a Range line (open-ended when
    // nTo <= nFrom); its length, or -1 when it does not fit.
    int FormatRequestHeader(const char* szHost, const char* szPath, int64_t nFrom, int64_t nTo);
    const char* GetRequestText() const { return m_szRequest; }
    // Copies the next header line (with its line end) into szLine; -1 after the last line.
    int GetResponseLine(char* szLine, int nMaxLength);
    // Value of the lower-case field name in the letter case of the header; -1 when absent.
    int GetHeaderField(const char* szName, char* szValue, int nMaxLength);
    // Clears the header state so that the next request reads a new header.
    void ClearResponseHeader();

    HttpAddressEntry* getaddrbyname(const char* szHost, int nPort);
    HttpAddressEntry* getaddrbyorder(const std::string& strKey);
    HttpAddressEntry* getaddrbyweight(const std::string& strKey);

    // Closes the connection, records the speed of the address, and clears the request state.
    void Reset();
    // Ends a request like Reset, but keeps a connection that can carry the next request to the
    // same server (IsReusable, kMaxRequestsPerConnection), with its address and address texts.
    void EndRequest();

    // Whether the connection may carry the next request: the previous body was read to its end
    // and the server keeps the connection open.
    bool IsReusable() const;
    // Whether the current connection has already served a request.
    bool HasServedRequest() const { return m_nRequestsOnConnection > 0; }
    // Content-Length of the current response, -1 when the header has none.
    int64_t GetContentLength() const { return m_nContentLength; }

    const char* GetServerAddress() const { return m_szServerAddress; }
    const char* GetPeerAddress() const { return m_szPeerAddress; }
    const char* GetRequestPath() const { return m_szRequestPath; }
    void SetRequestPath(const char* szPath);
    int GetPort() const { return m_nPort; }
    void SetPort(int nPort) { m_nPort = nPort; }
    bool IsConnected() const { return m_bConnected; }
    const HttpAddressEntry* GetCurrentAddress() const { return m_pCurrentAddress; }
    // Keeps the address that answered "404 not found" out of every later weighted choice.
    void ExcludeCurrentAddress();
    const char* GetHeaderText() const { return m_szHeader; }

    void SetResolver(Resolver resolver) { m_resolver = std::move(resolver); }
    void SetRandomSource(RandomSource random) { m_random = std::move(random); }
    void SetConnectTimeout(int nMilliseconds) { m_nConnectTimeoutMs = nMilliseconds; }
    void SetReceiveTimeout(int nMilliseconds) { m_nReceiveTimeoutMs = nMilliseconds; }
    void SetHeaderTimeout(int nMilliseconds) { m_nHeaderTimeoutMs = nMilliseconds; }
    // Whether the last GetResponseHeader ended because the mirror sent nothing in time.
    bool HasHeaderTimedOut() const { return m_bHeaderTimedOut; }
    // Connect and every wait for data also end when this signal is cancelled (null: never).
    void SetCancel(const CHttpCancel* pCancel) { m_pCancel = pCancel; }

private:
    void UpdateWeight();
    bool ConnectWithTimeout(const sockaddr_in& address);
    void ParseResponseFields();
    int ReceiveFromSocket(char* pBuffer, int nSize, int nTimeoutMs);
    // recv that waits at most the receive time-out for data and ends early when cancelled.
    ssize_t ReceiveWaiting(char* pBuffer, size_t nSize, int nTimeoutMs);
    // Waits for the events on the socket; false with errno ETIMEDOUT after the time-out,
    // ECANCELED once cancelled, or the error of poll.
    bool WaitForSocket(short nEvents, int nTimeoutMs);
    bool IsCancelled() const;
    // Whether the server has closed (or written to) a connection that sits between requests.
    bool HasIdleConnectionEnded() const;

    int m_nHeaderSize = -1;
    char m_szHeader[kHeaderBufferSize + 1] = {};
    int m_nLinePos = 0;
    int m_bHeaderRead = 0;
    char m_szRequest[kRequestBufferSize] = {};
    int m_nRequestLength = 0;
    char m_szRequestPath[kPathBufferSize] = {};
    int m_nPort = 80;
    char m_szServerAddress[256] = {};
    bool m_bConnected = false;
    int m_hSocket = -1;
    // Keyed by "host:port", so that one host name serving on two ports keeps both apart.
    std::map<std::string, std::vector<HttpAddressEntry>> m_addressCache;
    HttpAddressEntry* m_pCurrentAddress = nullptr;
    std::string m_strConnectedKey;
    uint64_t m_nConnectTime = 0;
    int64_t m_nRecvBytes = 0;
    char m_szPeerAddress[20] = {};

    // Body bytes read ahead (together with the header, or in one large read for small reads),
    // served by Receive before the socket.
    std::vector<char> m_readBuffer;
    size_t m_nReadPos = 0;
    size_t m_nReadEnd = 0;
    int64_t m_nContentLength = -1;
    int64_t m_nBodyReceived = 0;
    bool m_bServerKeepsAlive = false;
    int m_nRequestsOnConnection = 0;

    int m_nConnectTimeoutMs = kDefaultTimeoutMs;
    int m_nReceiveTimeoutMs = kDefaultTimeoutMs;
    int m_nHeaderTimeoutMs = kDefaultHeaderTimeoutMs;
    bool m_bHeaderTimedOut = false;
    Resolver m_resolver;
    RandomSource m_random;
    const CHttpCancel* m_pCancel = nullptr;
};

} // namespace TZK::NETWORK
