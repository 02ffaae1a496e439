/*
 * Puts a dynamically loaded report library behind one never-destroyed, mutex-guarded collector.
 * Configure stores the settings and tries to load and initialise the library; SendReport retries
 * that load while it is not ready, then fills a request with the fixed game numbers and the
 * caller's text. Speed samples gathered meanwhile are folded into the summary text, which is sent
 * only if it fits in 1023 bytes. Finish drains and shuts the library down, and every later report
 * is refused.
 */
#include "app/module/CDataCollect.h"

#include <cinttypes>
#include <cstdio>

#include <dlfcn.h>

namespace quarrow {
namespace {

constexpr int32_t kGameId = 17;
constexpr int32_t kGameType = 1;
constexpr size_t kMaxSpeedSamples = 10;
// The summary must fit the service's 1024-byte field with its terminator.
constexpr size_t kMaxSummary = 1023;

// Looks a symbol up by name; a missing symbol gives a null pointer, which the callers check.
template <typename F>
F Resolve(void* library, const char* name) {
    return reinterpret_cast<F>(dlsym(library, name));
}

} // namespace

CDataCollect& CDataCollect::Instance() {
    // Never destroyed: engine threads may still report while the process ends.
    static auto* collector = new CDataCollect;
    return *collector;
}

void CDataCollect::Configure(const ReportSettings& settings, const std::string& libraryPath) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_settings = settings;
    m_libraryPath = libraryPath;
    m_ready = LoadReportLibrary();
}

bool CDataCollect::LoadReportLibrary() {
    // With reports off or no path nothing is loaded, and every SendReport tries again and returns
    // false.
    if (!m_settings.enabled || m_libraryPath.empty()) {
        return false;
    }
    // The handle is kept across failed attempts, so a retry re-resolves the symbols without
    // reopening the library.
    if (m_library == nullptr) {
        m_library = dlopen(m_libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_library == nullptr) {
            return false;
        }
    }
    m_initialize = Resolve<PollwickInitializeFn>(m_library, "Initialize");
    m_sendRequest = Resolve<PollwickSendRequestFn>(m_library, "SendRequest");
    m_unitialize = Resolve<PollwickUnitializeFn>(m_library, "Unitialize");
    m_waitForSent = Resolve<PollwickWaitForSentFn>(m_library, "WaitForSent");
    // InitializeEx is only checked for presence; WaitForSent is optional and is checked again in
    // Finish.
    if (m_initialize == nullptr || m_sendRequest == nullptr || m_unitialize == nullptr ||
        Resolve<PollwickInitializeExFn>(m_library, "InitializeEx") == nullptr) {
        return false;
    }
    // Initialize is called first with null and then with the server info; a failure of the second
    // call is undone with Unitialize.
    if (!m_initialize(nullptr)) {
        m_initialize = nullptr;
        m_sendRequest = nullptr;
        m_unitialize = nullptr;
        return false;
    }
    ReportServerInfo info{};
    info.HostName = m_settings.host.c_str();
    info.Port = m_settings.port;
    info.Url = "/actionimp.json";
    // Any method but GET sends the report as the body of a POST.
    info.Method = "NULL";
    info.gameID = kGameId;
    info.gameType = kGameType;
    if (!m_initialize(&info)) {
        m_unitialize();
        return false;
    }
    return true;
}

bool CDataCollect::SendReport(int action, const std::string& text) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_finished) {
        return false;
    }
    if (!m_ready) {
        m_ready = LoadReportLibrary();
        if (!m_ready) {
            return false;
        }
    }
    ReportRequest request{};
    request.game_id = kGameId;
    request.c_type = kGameType;
    request.act_id = action;
    request.extend_data = text.c_str();
    return m_sendRequest(&request) != 0;
}

void CDataCollect::AddSpeedSample(const std::string& sample) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Samples past the tenth are dropped, so the summary holds the first ten in arrival order.
    if (m_speedSamples.size() < kMaxSpeedSamples) {
        m_speedSamples.push_back(sample);
    }
}

std::string CDataCollect::SummaryText(const Summary& summary) const {
    // Example: samples "a" and "b" give "{a,b,}", trailing comma kept; no samples give "{}".
    std::string samples = "{";
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const std::string& sample : m_speedSamples) {
            samples += sample + ",";
        }
    }
    samples += "}";
    char numbers[256];
    std::snprintf(numbers, sizeof(numbers),
                  ",NatType:%d,FileSize:%" PRId64 ",DownSize:%" PRId64 ",PDsize:%" PRId64
                  ",PUsize:%" PRId64 ",Speed:",
                  summary.natType, summary.fileSize, summary.downSize, summary.peerDownSize,
                  summary.peerUpSize);
    return "PeerID:" + summary.peerId + ",Finish:" + std::to_string(summary.finished) +
           ",Ver:" + summary.version + numbers + samples;
}

bool CDataCollect::SendSummary(const Summary& summary) {
    const std::string text = SummaryText(summary);
    // An oversized summary is logged to stderr and dropped, not truncated.
    if (text.size() > kMaxSummary) {
        std::fprintf(stderr, "QuarrowEx: the download summary of %zu bytes is not sent\n",
                     text.size());
        return false;
    }
    return SendReport(kSummaryAction, text);
}

void CDataCollect::Finish(std::chrono::milliseconds timeout) {
    std::lock_guard<std::mutex> guard(m_lock);
    // Set before the readiness check, so reports are refused even when the library never loaded.
    m_finished = true;
    if (!m_ready) {
        return;
    }
    if (m_waitForSent != nullptr) {
        m_waitForSent(static_cast<int>(timeout.count()));
    }
    m_unitialize();
    m_ready = false;
}

} // namespace quarrow
