#pragma once

#include "http/CHttpSocket.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace TZK::NETWORK {

// Results of CDownFile::Request and values of its last error.
enum HttpResult : int {
    HTTP_RESULT_OK = 20,               // "200 ok": the whole resource follows
    HTTP_RESULT_PARTIAL = 21,          // "206 partial content": the requested range follows
    HTTP_RESULT_UNAUTHORIZED = 22,     // "401 unauthorized"
    HTTP_RESULT_NOT_FOUND = 23,        // "404 not found"
    HTTP_RESULT_SOCKET_FAILED = 24,    // socket creation failed
    HTTP_RESULT_CONNECT_FAILED = 25,   // no connection (or a URL that names none)
    HTTP_RESULT_SEND_FAILED = 26,      // request not sent, or no response header
    HTTP_RESULT_BODY_CUT_SHORT = 28,   // body ended before the requested length
    HTTP_RESULT_RANGE_NOT_SERVED = 29, // the answer does not carry the requested byte range
    HTTP_RESULT_NO_STATUS = 30,        // no known status line
    HTTP_RESULT_NO_ANSWER = 31,        // connected, but no response header in time
    HTTP_RESULT_TOO_SLOW = 32,         // the body arrived far below the low-speed floor
    HTTP_RESULT_NEGATIVE_LENGTH = 1,
    HTTP_RESULT_NOT_OPENED = 4,
    HTTP_RESULT_NEGATIVE_OFFSET = 6,
    HTTP_RESULT_OFFSET_OVERFLOW = 13,
};

// A byte range of one mirror URL: Open, FileSeek, ReadFile (sends the request), ReadData until
// the range is read, then Close. Owns its CHttpSocket, whose address cache outlives requests.
class CDownFile {
public:
    static constexpr int kUrlBufferSize = 512;
    static constexpr int kMaxRedirects = 5;
    // A body gets this long before the low-speed floor applies.
    static constexpr uint64_t kLowSpeedGraceMs = 2000;
    using Clock = std::function<uint64_t()>; // steady milliseconds

    CDownFile() = default;
    virtual ~CDownFile() = default;
    CDownFile(const CDownFile&) = delete;
    CDownFile& operator=(const CDownFile&) = delete;

    // 20 when opened; 0 (not opened) for a missing URL or one longer than 511 characters.
    int Open(const char* szUrl);
    bool FileSeek(int64_t nOffset);
    // Requests nLength bytes from the offset; true when the answer is 200 or 206.
    bool ReadFile(int32_t nLength, int32_t& nOutLength);
    // Reads body bytes of the requested range; nCount receives what was handed out. A body that,
    // after kLowSpeedGraceMs, has arrived at less than the low-speed floor on average is given
    // up: false with last error HTTP_RESULT_TOO_SLOW.
    bool ReadData(char* pBuffer, int32_t nLength, int32_t& nCount);
    // Bytes per second below which a body is given up (0: never); applies to the body being read.
    void SetLowSpeedFloor(uint64_t nBytesPerSecond) { m_nLowSpeedFloor = nBytesPerSecond; }
    // The steady clock unless a test sets another.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    int Request(const char* szUrl, int64_t nFrom, int64_t nTo);
    // The worker's close: clears the request state and resets the socket.
    void Close();
    // Clears the request state like Close, but keeps a connection that can carry the next
    // request to the same server (CHttpSocket::EndRequest).
    void CloseKeepingConnection();
    // Requests made from now on end at once when the signal is cancelled (null: never).
    void SetCancel(const CHttpCancel* pCancel);

    int GetLastError() const { return m_nLastError; }
    bool IsOpened() const { return m_bOpened; }
    const char* GetUrl() const { return m_szUrl; }
    int GetPort() const { return m_nPort; }
    // Created on the first Open.
    CHttpSocket* GetSocket() { return m_pSocket.get(); }

private:
    CHttpSocket& EnsureSocket();
    uint64_t Now() const;
    // How long the next receive may wait before a body of nBodyBytes so far falls below the
    // low-speed floor; 0 when it has already; -1 without a floor.
    int LowSpeedWaitMs(int64_t nBodyBytes) const;
    void ClearRequestState();
    int RequestFollowing(const char* szUrl, int64_t nFrom, int64_t nTo, int nRedirects);
    int CheckServedRange(int nResult, int64_t nFrom, const char* szUrl);

    int32_t m_nRequestLength = 0;
    int32_t m_nReadLength = 0;
    int32_t m_nPort = 80;
    std::unique_ptr<CHttpSocket> m_pSocket;
    int64_t m_nStartOffset = 0;
    char m_szUrl[kUrlBufferSize] = {};
    bool m_bOpened = false;
    int32_t m_nLastError = 0;
    const CHttpCancel* m_pCancel = nullptr;
    uint64_t m_nLowSpeedFloor = 0;
    uint64_t m_nBodyStartMs = 0;
    Clock m_clock;
};

} // namespace TZK::NETWORK
