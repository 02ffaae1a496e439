/*
 * Downloads byte ranges of one URL over a CHttpSocket. Open stores the URL and creates the socket,
 * and FileSeek sets the start offset. ReadFile sends a ranged request and checks the response
 * status, then ReadData pulls that range's body under an optional low-speed floor.
 * RequestFollowing follows Location headers up to kMaxRedirects and retries once on a fresh
 * connection when a reused one yields no header. CheckServedRange refuses any answer that does not
 * start at the requested byte.
 */
#include "http/CDownFile.h"

#include "core/TzkLog.h"
#include "platform/SteadyClock.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace TZK::NETWORK {

using TZK::CORE::WriteLog;

namespace {

constexpr int kLineBufferSize = 5121;

struct UrlParts {
    std::string host;
    std::string path;
    int port = 80;
};

// "http://" (exactly, lower case) is dropped; any other prefix stays part of the host text.
bool SplitUrl(const std::string& url, UrlParts& parts) {
    std::string rest = url.rfind("http://", 0) == 0 ? url.substr(7) : url;
    const size_t slash = rest.find('/');
    // Refused when there is no path, or when the text after the scheme starts with '/' and so has
    // no host.
    if (slash == std::string::npos || slash == 0) {
        return false;
    }
    parts.host = rest.substr(0, slash);
    parts.path = rest.substr(slash);
    parts.port = 80;
    const size_t colon = parts.host.find(':');
    if (colon != std::string::npos) {
        // atoi gives 0 for an empty or non-numeric port, and the range check below then rejects
        // it. It stops at the first non-digit, so "h:80x" gives port 80.
        parts.port = std::atoi(parts.host.c_str() + colon + 1);
        parts.host.resize(colon);
    }
    return !parts.host.empty() && parts.port > 0 && parts.port <= 65535;
}

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool Contains(const std::string& text, const char* szPart) {
    return text.find(szPart) != std::string::npos;
}

} // namespace

int CDownFile::Open(const char* szUrl) {
    // A URL of kUrlBufferSize characters or more is refused rather than cut short.
    if (szUrl == nullptr || std::strlen(szUrl) >= static_cast<size_t>(kUrlBufferSize)) {
        WriteLog("%s,URL too long or missing", "CDownFile::Open");
        return 0;
    }
    std::snprintf(m_szUrl, sizeof(m_szUrl), "%s", szUrl);
    EnsureSocket();
    m_bOpened = true;
    m_nLastError = 0;
    return HTTP_RESULT_OK;
}

bool CDownFile::FileSeek(int64_t nOffset) {
    if (!m_bOpened) {
        m_nLastError = HTTP_RESULT_NOT_OPENED;
        WriteLog("%s,文件未打开", "CDownFile::FileSeek");
        return false;
    }
    if (nOffset < 0) {
        m_nLastError = HTTP_RESULT_NEGATIVE_OFFSET;
        WriteLog("%s,开始偏移量错误,Num=%" PRId64, "CDownFile::FileSeek", nOffset);
        return false;
    }
    m_nStartOffset = nOffset;
    return true;
}

bool CDownFile::ReadFile(int32_t nLength, int32_t& nOutLength) {
    if (!m_bOpened) {
        m_nLastError = HTTP_RESULT_NOT_OPENED;
        WriteLog("%s,文件未打开", "CDownFile::ReadFile");
        return false;
    }
    if (nLength < 0) {
        m_nLastError = HTTP_RESULT_NEGATIVE_LENGTH;
        WriteLog("%s,读取字节数小于0,Num=%d", "CDownFile::ReadFile", nLength);
        return false;
    }
    // Rejects a range whose last byte would pass INT64_MAX. Offset INT64_MAX-10 with length 20
    // fails here.
    if (m_nStartOffset > std::numeric_limits<int64_t>::max() - nLength) {
        m_nLastError = HTTP_RESULT_OFFSET_OVERFLOW;
        WriteLog("%s,文件偏移量小于0,Num = %d", "CDownFile::ReadFile", nLength);
        return false;
    }
    m_nRequestLength = nLength;
    m_nReadLength = 0;
    // This reports the length requested, not the bytes received; ReadData reports those.
    nOutLength = nLength;
    // HTTP ranges are inclusive: offset 1000 with length 500 asks for bytes 1000-1499.
    const int nResult = Request(m_szUrl, m_nStartOffset, m_nStartOffset + nLength - 1);
    m_nLastError = nResult;
    // The body clock starts after the status has been handled, so connect and header time never
    // count against the low-speed floor.
    m_nBodyStartMs = Now();
    return nResult == HTTP_RESULT_OK || nResult == HTTP_RESULT_PARTIAL;
}

uint64_t CDownFile::Now() const {
    // An injected clock replaces the steady clock, so the low-speed check can be driven without
    // real waiting.
    return m_clock ? m_clock() : platform::SteadyMilliseconds();
}

int CDownFile::LowSpeedWaitMs(int64_t nBodyBytes) const {
    // A floor of 0 turns the check off. The -1 returned here is the wait that ReadData passes to
    // Receive.
    if (m_nLowSpeedFloor == 0) {
        return -1;
    }
    // The body may take the grace time plus what its bytes so far are worth at the floor.
    const uint64_t nAllowed = kLowSpeedGraceMs + uint64_t(nBodyBytes) * 1000 / m_nLowSpeedFloor;
    const uint64_t nElapsed = Now() - m_nBodyStartMs;
    // Returns 0 once the allowance is spent, otherwise the milliseconds left, capped to int range.
    return nElapsed >= nAllowed ? 0 : int(std::min<uint64_t>(nAllowed - nElapsed, INT32_MAX));
}

bool CDownFile::ReadData(char* pBuffer, int32_t nLength, int32_t& nCount) {
    nCount = 0;
    if (!m_bOpened || !m_pSocket) {
        m_nLastError = HTTP_RESULT_NOT_OPENED;
        return false;
    }
    // The read is cut to the rest of the requested range, so no byte past that range is taken from
    // the socket.
    if (nLength > m_nRequestLength - m_nReadLength) {
        nLength = m_nRequestLength - m_nReadLength;
    }
    // Whole blocks straight into the caller's buffer: the socket hands over as much as the
    // kernel holds in one call.
    int32_t nGot = 0;
    while (nGot < nLength) {
        const int nWait = LowSpeedWaitMs(m_nReadLength + nGot);
        // When the allowance is already spent, the receive is skipped and the result counts as a
        // zero-byte read.
        const int n = nWait == 0 ? 0 : m_pSocket->Receive(pBuffer + nGot, nLength - nGot, nWait);
        if (n <= 0) {
            // The body is too slow when the allowance was spent before the receive, or when
            // Receive timed out with ETIMEDOUT and the allowance has run out on re-check. Any
            // other zero or negative result means the body ended early.
            const bool bTooSlow = nWait == 0 || (nWait > 0 && n < 0 && errno == ETIMEDOUT &&
                                                 LowSpeedWaitMs(m_nReadLength + nGot) == 0);
            if (bTooSlow) {
                WriteLog("%s,body too slow,IP=%s,URL=%s,Bytes=%d,Floor=%" PRIu64,
                         "CDownFile::ReadData", m_pSocket->GetServerAddress(), m_szUrl,
                         int(m_nReadLength + nGot), m_nLowSpeedFloor);
                // Closing drops the unread rest of this body, which would otherwise remain on the
                // connection.
                m_pSocket->CloseSocket();
            }
            m_nLastError = bTooSlow ? HTTP_RESULT_TOO_SLOW : HTTP_RESULT_BODY_CUT_SHORT;
            nCount = nGot;
            // Partial bytes still count, so a later call resumes after them within the same range.
            m_nReadLength += nGot;
            return false;
        }
        nGot += n;
    }
    m_nReadLength += nLength;
    nCount = nLength;
    return true;
}

CHttpSocket& CDownFile::EnsureSocket() {
    if (!m_pSocket) {
        m_pSocket = std::make_unique<CHttpSocket>();
        // A new socket gets the current cancel object, and SetCancel forwards later changes to it,
        // so the two stay in step.
        m_pSocket->SetCancel(m_pCancel);
    }
    return *m_pSocket;
}

void CDownFile::SetCancel(const CHttpCancel* pCancel) {
    m_pCancel = pCancel;
    if (m_pSocket) {
        m_pSocket->SetCancel(pCancel);
    }
}

int CDownFile::Request(const char* szUrl, int64_t nFrom, int64_t nTo) {
    EnsureSocket();
    return RequestFollowing(szUrl, nFrom, nTo, 0);
}

int CDownFile::RequestFollowing(const char* szUrl, int64_t nFrom, int64_t nTo, int nRedirects) {
    // Request has already called EnsureSocket, so m_pSocket is non-null here, including in
    // redirect recursion.
    CHttpSocket& socket = *m_pSocket;
    UrlParts parts;
    if (!SplitUrl(szUrl, parts)) {
        WriteLog("%s,Bad URL=%s", "CDownFile::Request", szUrl);
        return HTTP_RESULT_CONNECT_FAILED;
    }
    m_nPort = parts.port;
    socket.SetPort(parts.port);
    const int nRequestLength =
        socket.FormatRequestHeader(parts.host.c_str(), parts.path.c_str(), nFrom, nTo);
    if (nRequestLength < 0) {
        WriteLog("%s,Request too long,URL=%s", "CDownFile::Request", szUrl);
        return HTTP_RESULT_SEND_FAILED;
    }
    socket.SetRequestPath(parts.path.c_str());

    // A kept connection may have been closed, or dropped silently, by the server or a middlebox
    // meanwhile: then one attempt on a fresh connection before the mirror counts as silent.
    const char* szHeader = nullptr;
    // At most two attempts. The second runs only when the first got no header on a connection that
    // had already served a request.
    for (int attempt = 0; attempt < 2 && szHeader == nullptr; ++attempt) {
        if (!socket.Socket()) {
            return HTTP_RESULT_SOCKET_FAILED;
        }
        if (!socket.Connect(parts.host.c_str(), parts.port)) {
            return HTTP_RESULT_CONNECT_FAILED;
        }
        // Read before sending, since it tells whether this is a kept connection that may have gone
        // stale.
        const bool bReused = socket.HasServedRequest();
        socket.ClearResponseHeader();
        int nHeaderSize = 0;
        if (socket.SendRequest()) {
            szHeader = socket.GetResponseHeader(nHeaderSize);
        }
        if (szHeader == nullptr) {
            const bool bNoAnswer = socket.HasHeaderTimedOut();
            socket.CloseSocket();
            if (!bReused) {
                // A fresh connection gets no retry. A header timeout is reported as no answer, and
                // anything else as a send failure.
                return bNoAnswer ? HTTP_RESULT_NO_ANSWER : HTTP_RESULT_SEND_FAILED;
            }
        }
    }
    if (szHeader == nullptr) {
        return HTTP_RESULT_SEND_FAILED;
    }

    char szLine[kLineBufferSize];
    const int nLineLength = socket.GetResponseLine(szLine, sizeof(szLine));
    // Lower-cased so the substring checks below match the status line in any capitalisation.
    const std::string status = nLineLength > 0 ? Lower(szLine) : std::string();
    if (Contains(status, "206 partial content")) {
        return CheckServedRange(HTTP_RESULT_PARTIAL, nFrom, szUrl);
    }
    if (Contains(status, "200 ok")) {
        return CheckServedRange(HTTP_RESULT_OK, nFrom, szUrl);
    }
    if (Contains(status, "401 unauthorized")) {
        WriteLog("%s,服务器响应失败code=%s", "CDownFile::Request", szHeader);
        return HTTP_RESULT_UNAUTHORIZED;
    }
    if (Contains(status, "404 not found")) {
        WriteLog("%s,404 not found,IP:%s,URL:%s", "CDownFile::Request", socket.GetServerAddress(),
                 szUrl);
        m_nLastError = HTTP_RESULT_NOT_FOUND;
        socket.ExcludeCurrentAddress();
        return HTTP_RESULT_NOT_FOUND;
    }
    char szLocation[CHttpSocket::kFieldBufferSize];
    // Any other status with a Location header is followed as a redirect, whatever its code.
    if (socket.GetHeaderField("location", szLocation, sizeof(szLocation)) > 0) {
        if (nRedirects >= kMaxRedirects) {
            WriteLog("%s,Too many redirects,URL=%s", "CDownFile::Request", szUrl);
            return HTTP_RESULT_NO_STATUS;
        }
        std::string target = szLocation;
        if (target.front() == '/') {
            target = "http://" + parts.host +
                     (parts.port != 80 ? ":" + std::to_string(parts.port) : std::string()) + target;
        }
        socket.CloseSocket();
        socket.ClearResponseHeader();
        // The same range is requested again with one more hop counted. Once kMaxRedirects hops are
        // reached, the next Location fails.
        return RequestFollowing(target.c_str(), nFrom, nTo, nRedirects + 1);
    }
    WriteLog("%s,服务器响应失败code=%s", "CDownFile::Request", szHeader);
    return HTTP_RESULT_NO_STATUS;
}

int CDownFile::CheckServedRange(int nResult, int64_t nFrom, const char* szUrl) {
    CHttpSocket& socket = *m_pSocket;
    char szValue[CHttpSocket::kFieldBufferSize];
    // A chunked body would hand its framing to the caller as piece data.
    const bool bChunked =
        socket.GetHeaderField("transfer-encoding", szValue, sizeof(szValue)) > 0 &&
        Contains(Lower(szValue), "chunked");
    // A 200 counts as starting at byte 0, so it passes only when the requested range began at 0.
    int64_t nServedFrom = 0;
    if (nResult == HTTP_RESULT_PARTIAL) {
        // Stays -1 unless Content-Range gives a start, so a 206 without a readable start never
        // matches nFrom.
        nServedFrom = -1;
        if (socket.GetHeaderField("content-range", szValue, sizeof(szValue)) > 0) {
            long long nStart = -1;
            // Only the start is parsed: "bytes 1000-1499/5000" gives 1000.
            if (std::sscanf(szValue, "bytes %lld-", &nStart) == 1) {
                nServedFrom = nStart;
            }
        }
    }
    // A server that ignores the Range line answers 200 with the resource from its first byte:
    // that is never the requested piece.
    if (bChunked || nServedFrom != nFrom) {
        WriteLog("%s,Range not served,IP=%s,URL=%s,From=%" PRId64 ",Header=%s",
                 "CDownFile::Request", socket.GetServerAddress(), szUrl, nFrom,
                 socket.GetHeaderText());
        // The connection is closed because the unwanted body is still pending on it.
        socket.CloseSocket();
        return HTTP_RESULT_RANGE_NOT_SERVED;
    }
    return nResult;
}

void CDownFile::ClearRequestState() {
    m_bOpened = false;
    m_nStartOffset = 0;
    m_szUrl[0] = '\0';
    m_nRequestLength = 0;
    m_nReadLength = 0;
}

void CDownFile::Close() {
    ClearRequestState();
    if (m_pSocket) {
        m_pSocket->Reset();
    }
}

// Unlike Close, which resets the socket, this only ends the request. The connection can then serve
// the next one, which RequestFollowing sees through HasServedRequest.
void CDownFile::CloseKeepingConnection() {
    ClearRequestState();
    if (m_pSocket) {
        m_pSocket->EndRequest();
    }
}

} // namespace TZK::NETWORK
