#pragma once

#include <string>

namespace quarrow {

// Where action reports go, and whether they go at all. The build names the statistics host
// (QUARROW_REPORT_HOST in CMake); a run may name another (QUARROW_REPORT_HOST=HOST[:PORT] in the
// environment, or QuarrowEx --report-host) or send none (QUARROW_REPORTS=off, or --no-reports):
// reports carry a machine-derived id and peer addresses over plain HTTP.
struct ReportSettings {
    bool enabled = true;
    std::string host;
    int port = 80;
};

ReportSettings ReportSettingsFromEnvironment();

} // namespace quarrow
