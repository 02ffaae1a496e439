#pragma once

#include <optional>
#include <string>

namespace quarrow {

// What BrimbleRes sends for one run: the report library's settings and the report, read from
// the [brimble] section of info.brimble, with the run's environment applied (QUARROW_REPORTS=off
// sends nothing, QUARROW_REPORT_HOST=HOST[:PORT] names another host).
struct CompanionReport {
    std::string host;
    int port = 80;
    std::string url;
    std::string method;
    int gameId = 0;
    int gameType = 0;
    int action = 0;
    std::string version;
};

// `mode` is "Install" or "Uninstall"; nothing for another mode, for reports switched off or for
// settings that name no host.
std::optional<CompanionReport> ReadCompanionReport(const std::string& settingsPath,
                                                   const std::string& mode);

} // namespace quarrow
