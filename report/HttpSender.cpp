/*
 * Sends one request text over HTTP with libcurl and ignores the response. SendReportText builds
 * the URL and a fixed header list, chosen between GET and POST by the settings. WatchExchange,
 * called from curl's progress callback with an ExchangeWatch, ends the transfer when abandon is
 * set or when no bytes have moved for kSendTimeout after the connection stands. A total time-out
 * of connect time plus send time bounds even a slow trickle.
 */
#include "HttpSender.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <vector>

namespace pollwick {
namespace {

constexpr long kConnectTimeoutMs = 5000;
// Once connected, the exchange may stall this long before it is given up.
constexpr std::chrono::milliseconds kSendTimeout(3000);
// An exchange that trickles never holds the worker longer than both time-outs together.
constexpr long kExchangeTimeoutMs = kConnectTimeoutMs + kSendTimeout.count();

// A single deleter with one overload per curl type, so both unique_ptr aliases below share it.
struct CurlCleanup {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;
using HeaderList = std::unique_ptr<curl_slist, CurlCleanup>;

// Returning the full size tells curl the body was taken; any other value would abort the transfer.
size_t DiscardBody(char* /*data*/, size_t size, size_t count, void* /*user*/) {
    return size * count;
}

// Watches one exchange from curl's progress callback, which runs at least once a second.
struct ExchangeWatch {
    CURL* handle;
    const std::atomic<bool>* abandon;
    // Starts at -1, which no real byte count equals, so the first call after connecting records a
    // starting point.
    curl_off_t bytesMoved = -1;
    std::chrono::steady_clock::time_point lastMove;
};

int WatchExchange(void* user, curl_off_t /*dlTotal*/, curl_off_t dlNow, curl_off_t /*ulTotal*/,
                  curl_off_t ulNow) {
    auto& watch = *static_cast<ExchangeWatch*>(user);
    // A nonzero return from the progress callback makes curl abort the transfer.
    if (watch.abandon->load()) {
        return 1;
    }
    const auto now = std::chrono::steady_clock::now();
    curl_off_t connectTime = 0;
    curl_easy_getinfo(watch.handle, CURLINFO_CONNECT_TIME_T, &connectTime);
    // The connect time-out covers the time before the connection stands.
    if (connectTime == 0 || dlNow + ulNow != watch.bytesMoved) {
        watch.bytesMoved = dlNow + ulNow;
        watch.lastMove = now;
        return 0;
    }
    return now - watch.lastMove > kSendTimeout ? 1 : 0;
}

// The header blocks the report service has always been sent, line by line.
const char kGetAccept[] = "Accept: */*";
const char kGetLanguage[] = "Accept-Language: zh-cn";
const char kGetAgent[] = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0; "
                         ".NET CLR 2.0.50727; .NET CLR 1.1.4322)";
const char kPostAccept[] = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
                           "application/vnd.ms-excel, application/msword, "
                           "application/x-shockwave-flash, * / *";
const char kPostLanguage[] = "Accept-Language: zh-cn,en-us;q=0.5";
const char kPostAgent[] = "User-Agent: Mozilla/4.0 (compatible; MSIE 5.0; Windows 98; "
                          ".NET CLR 1.0.3705; .NET CLR 1.1.4322)";

std::vector<std::string> GetHeaders(const ServerSettings& settings) {
    return {kGetAccept, kGetLanguage, kGetAgent, "Host: " + settings.host, "Connection: Closed"};
}

std::vector<std::string> PostHeaders(const ServerSettings& settings, size_t bodyLength) {
    return {kPostAccept, "Referer: http://" + settings.host + settings.url, kPostLanguage,
            "Content-Type: application/x-www-form-urlencoded", "Proxy-Connection: Keep-Alive",
            kPostAgent, "Host: " + settings.host, "Content-Length: " + std::to_string(bodyLength),
            "Pragma: no-cache",
            // The service has never been asked to confirm a body before it is sent.
            "Expect:"};
}

// On an allocation failure the partial list is freed and nullptr returned, and the caller then
// skips sending.
HeaderList MakeHeaderList(const std::vector<std::string>& lines) {
    curl_slist* list = nullptr;
    for (const auto& line : lines) {
        curl_slist* extended = curl_slist_append(list, line.c_str());
        if (extended == nullptr) {
            curl_slist_free_all(list);
            return nullptr;
        }
        list = extended;
    }
    return HeaderList(list);
}

} // namespace

// The static local runs curl_global_init once, even when several threads call this at the same
// time, and keeps its result for every later call.
bool PrepareHttp() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

void SendReportText(const ServerSettings& settings, const std::string& text,
                    const std::atomic<bool>& abandon) {
    CurlHandle curl(curl_easy_init());
    if (!curl) {
        return;
    }
    const bool get = settings.UsesGet();
    // Adds a leading slash when the configured url lacks one, so "report" and "/report" give the
    // same path.
    const std::string path =
        settings.url.compare(0, 1, "/") == 0 ? settings.url : "/" + settings.url;
    const std::string url = "http://" + settings.host + path + (get ? "?" + text : "");
    // For GET the text goes into the URL, so only a POST needs Content-Length.
    HeaderList headers =
        MakeHeaderList(get ? GetHeaders(settings) : PostHeaders(settings, text.size()));
    if (!headers) {
        return;
    }
    CURL* handle = curl.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PORT, static_cast<long>(settings.ConnectPort()));
    // Restricts the transfer to plain http, so the URL cannot switch it to another protocol.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    // Sends the path exactly as built, without curl collapsing "./" or "../" segments.
    curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "HttpRequest");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    // Keeps curl from using signals for its time-outs, which matters because it runs on a worker
    // thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kExchangeTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, DiscardBody);
    // watch, headers, url and text are all locals that curl reads during curl_easy_perform, so
    // they must outlive that call, as they do here.
    ExchangeWatch watch{handle, &abandon, -1, std::chrono::steady_clock::now()};
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, WatchExchange);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &watch);
    if (get) {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        // curl does not copy POSTFIELDS; `text` stays alive until perform returns.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(text.size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, text.c_str());
    }
    // Delivery is not confirmed to anyone: a failed or refused report is simply gone.
    (void)curl_easy_perform(handle);
}

} // namespace pollwick
