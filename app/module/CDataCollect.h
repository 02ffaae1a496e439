#pragma once

// The report collector: loads the report library (libPollwick.so in the deployment folder, by
// its absolute path) and sends the download summary and the bad-source reports. Without the
// library, or with reports switched off, the program works as before and sends nothing.
//
// Thread rules: every operation is locked; the UI thread sends the summary while engine
// threads report bad sources.

#include "app/module/ReportSettings.h"

#include "report/Pollwick.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace quarrow {

class CDataCollect {
public:
    static constexpr int kSummaryAction = 51103;
    static constexpr int kBadSourceAction = 51104;

    static CDataCollect& Instance();

    // Settings and the library's path; the library is loaded now and again at each report
    // while it is not ready. Call once, before any report.
    void Configure(const ReportSettings& settings, const std::string& libraryPath);

    // Sends a report with this action and extension text; false when the library is not ready
    // or refused the report.
    bool SendReport(int action, const std::string& text);
    // Keeps at most ten speed samples, the first ones.
    void AddSpeedSample(const std::string& sample);

    struct Summary {
        std::string peerId;
        int finished = 0;
        std::string version;
        int32_t natType = 0;
        int64_t fileSize = 0;
        int64_t downSize = 0;
        int64_t peerDownSize = 0;
        int64_t peerUpSize = 0;
    };
    // Sends the download summary (action 51103) with these values and the samples so far.
    bool SendSummary(const Summary& summary);
    // The summary's text, as sent.
    std::string SummaryText(const Summary& summary) const;

    // Waits at most `timeout` for the queued reports to go out, then shuts the library down;
    // later reports are refused.
    void Finish(std::chrono::milliseconds timeout);

private:
    CDataCollect() = default;
    bool LoadReportLibrary();

    mutable std::mutex m_lock;
    ReportSettings m_settings;
    std::string m_libraryPath;
    void* m_library = nullptr;
    PollwickInitializeFn m_initialize = nullptr;
    PollwickSendRequestFn m_sendRequest = nullptr;
    PollwickUnitializeFn m_unitialize = nullptr;
    PollwickWaitForSentFn m_waitForSent = nullptr;
    bool m_ready = false;
    bool m_finished = false;
    std::vector<std::string> m_speedSamples;
};

} // namespace quarrow
