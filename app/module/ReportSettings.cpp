/*
 * Builds the report settings: the built-in host first, reports switched off by the environment,
 * then a host and port override; an empty host after the override disables reports.
 */
#include "app/module/ReportSettings.h"

#include "app/common/ReportEnvironment.h"

#ifndef QUARROW_REPORT_HOST
#define QUARROW_REPORT_HOST "stats.brimble.example"
#endif

namespace quarrow {

ReportSettings ReportSettingsFromEnvironment() {
    ReportSettings settings;
    settings.host = QUARROW_REPORT_HOST;
    settings.enabled = !ReportsSwitchedOff();
    ApplyReportHostOverride(settings.host, settings.port);
    if (settings.host.empty()) {
        settings.enabled = false;
    }
    return settings;
}

} // namespace quarrow
