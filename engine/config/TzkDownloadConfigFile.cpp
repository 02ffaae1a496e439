/*
 * Fetches one URL into a local file with libcurl. DownloadToFile opens the target, configures an
 * easy handle and runs curl_easy_perform. During the run, WriteBody streams each chunk to the
 * descriptor under the kMaxDownloadSize cap, and ReportProgress forwards curl's counters to
 * OnProgress. OnProgress calls the user callback and reads the cancel flag. Both callbacks share
 * one Transfer that lives on DownloadToFile's stack for the whole perform call. Any failure closes
 * and unlinks the file, so only a complete body remains.
 */
#include "config/TzkDownloadConfigFile.h"

#include "core/TzkLog.h"

#include <curl/curl.h>

#include <cerrno>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace TZK {
namespace CPEER {

namespace {

constexpr const char* kLogName = "TZK::CPEER::TzkDownloadConfigFile::DownloadToFile";

// State shared by WriteBody and ReportProgress through curl's user-data pointers.
struct Transfer {
    TzkDownloadConfigFile* pOwner = nullptr;
    int fd = -1;
    // Bytes written to the file so far; used for the size cap and reported as the final size.
    int64_t nWritten = 0;
    // Set when WriteBody refuses or cannot write a chunk; DownloadToFile treats it as failure even
    // if curl's result says otherwise.
    bool bWriteFailed = false;
};

// Returning anything but nBytes makes curl abort the transfer with a write error. The cap is
// checked on bytes actually received, before writing. With nWritten at the cap minus 100, a
// 200-byte chunk is refused whole, so the file never exceeds kMaxDownloadSize.
size_t WriteBody(char* pData, size_t nSize, size_t nCount, void* pUser) {
    auto* pTransfer = static_cast<Transfer*>(pUser);
    const size_t nBytes = nSize * nCount;
    if (pTransfer->nWritten + static_cast<int64_t>(nBytes) >
        TzkDownloadConfigFile::kMaxDownloadSize) {
        pTransfer->bWriteFailed = true;
        return 0;
    }
    size_t nDone = 0;
    // write may store only part of the chunk, so the loop continues from nDone; an interrupted
    // call is retried.
    while (nDone < nBytes) {
        const ssize_t n = write(pTransfer->fd, pData + nDone, nBytes - nDone);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A zero return is treated as failure so the loop cannot spin without progress.
        if (n <= 0) {
            pTransfer->bWriteFailed = true;
            return 0;
        }
        nDone += static_cast<size_t>(n);
    }
    pTransfer->nWritten += static_cast<int64_t>(nBytes);
    return nBytes;
}

// curl's transfer-info callback; the upload counters are ignored. A nonzero return aborts the
// perform call, which is how the cancel flag stops a download.
int ReportProgress(void* pUser, curl_off_t nTotal, curl_off_t nNow, curl_off_t, curl_off_t) {
    auto* pTransfer = static_cast<Transfer*>(pUser);
    const bool bGoOn =
        pTransfer->pOwner->OnProgress(static_cast<uint64_t>(nNow), static_cast<uint64_t>(nTotal),
                                      TzkDownloadConfigFile::kStatusDownloading);
    return bGoOn ? 0 : 1;
}

// curl_global_init must run once before any handle is used; call_once keeps concurrent first
// downloads from racing on it.
void InitialiseCurl() {
    static std::once_flag s_once;
    std::call_once(s_once, []() { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Owned through unique_ptr so every return path frees the handle and the header list.
struct CurlDeleter {
    void operator()(CURL* pCurl) const { curl_easy_cleanup(pCurl); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* pList) const { curl_slist_free_all(pList); }
};

} // namespace

// The URL is passed as both the status text and the URL. The result is true unless a cancel flag
// is set and reads true.
bool TzkDownloadConfigFile::OnProgress(uint64_t nProgress, uint64_t nProgressMax,
                                       uint32_t nStatusCode) {
    if (m_pfnCallback != nullptr) {
        m_pfnCallback(m_pUser, nProgress, nProgressMax, nStatusCode, m_strUrl.c_str(),
                      m_strUrl.c_str());
    }
    return m_pCancel == nullptr || !m_pCancel->load();
}

bool TzkDownloadConfigFile::DownloadToFile(const std::string& strUrl,
                                           const std::string& strLocalPath) {
    // Stored first so OnProgress and GetUrl report this URL during the run.
    m_strUrl = strUrl;
    InitialiseCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        TZK::CORE::WriteLog("%s,curl_easy_init failed", kLogName);
        return false;
    }
    Transfer transfer;
    transfer.pOwner = this;
    // O_TRUNC discards an older copy, O_NOFOLLOW makes open fail if the final path component is a
    // symbolic link, and a created file gets mode 0600.
    transfer.fd =
        open(strLocalPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (transfer.fd < 0) {
        TZK::CORE::WriteLog("%s,cannot create %s,errno=%d", kLogName, strLocalPath.c_str(), errno);
        return false;
    }
    // Always the server's current copy, never one from a cache on the way.
    curl_slist* pHeaders = curl_slist_append(nullptr, "Cache-Control: no-cache");
    pHeaders = curl_slist_append(pHeaders, "Pragma: no-cache");
    // The list must outlive curl_easy_perform, because curl keeps using the pointer given to
    // CURLOPT_HTTPHEADER.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(pHeaders);

    CURL* pCurl = curl.get();
    curl_easy_setopt(pCurl, CURLOPT_URL, strUrl.c_str());
    // Only HTTP and HTTPS are allowed, for the first request and for every redirect.
    curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(pCurl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(pCurl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(pCurl, CURLOPT_MAXREDIRS, 5L);
    // An HTTP status of 400 or above fails the transfer, so an error page is never saved as the
    // file.
    curl_easy_setopt(pCurl, CURLOPT_FAILONERROR, 1L);
    // Timeouts then work without signals, which libcurl requires in a multithreaded process.
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCurl, CURLOPT_CONNECTTIMEOUT, m_nConnectSeconds);
    curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(pCurl, CURLOPT_LOW_SPEED_TIME, m_nLowSpeedSeconds);
    curl_easy_setopt(pCurl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxDownloadSize));
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, &transfer);
    // The transfer-info callback is only called when progress is enabled.
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, ReportProgress);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, &transfer);

    // The return value is ignored here, so a cancel already set is acted on by the first
    // ReportProgress call.
    OnProgress(0, 0, kStatusBeginDownload);
    const CURLcode result = curl_easy_perform(pCurl);
    // close can report a deferred write error, so its result counts toward success. The descriptor
    // is closed before any unlink.
    const bool bClosed = close(transfer.fd) == 0;
    const bool bOk = result == CURLE_OK && !transfer.bWriteFailed && bClosed;
    if (!bOk) {
        long nStatus = 0;
        // The response code stays 0 when no HTTP answer arrived, for example on a connect timeout.
        curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
        TZK::CORE::WriteLog("%s,Url=%s,Error=%s,HttpStatus=%ld", kLogName, strUrl.c_str(),
                            curl_easy_strerror(result), nStatus);
        unlink(strLocalPath.c_str());
        return false;
    }
    const auto nSize = static_cast<uint64_t>(transfer.nWritten);
    // Both counters carry the final size, so a callback can show completion.
    OnProgress(nSize, nSize, kStatusEndDownload);
    return true;
}

} // namespace CPEER
} // namespace TZK
