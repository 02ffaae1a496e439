#include "app/module/ReportSettings.h"

#include <cstdlib>
#include <string>

#ifndef QUARROW_REPORT_HOST
#define QUARROW_REPORT_HOST "stats.brimble.example"
#endif

namespace quarrow {

ReportSettings ReportSettingsFromEnvironment() {
    ReportSettings settings;
    settings.host = QUARROW_REPORT_HOST;
    if (const char* switchText = std::getenv("QUARROW_REPORTS")) {
        const std::string value = switchText;
        settings.enabled = !(value == "off" || value == "0" || value == "no" || value == "false");
    }
    const char* hostText = std::getenv("QUARROW_REPORT_HOST");
    if (hostText != nullptr && *hostText != '\0') {
        const std::string value = hostText;
        const size_t colon = value.rfind(':');
        settings.host = value.substr(0, colon);
        if (colon != std::string::npos) {
            const int port = std::atoi(value.c_str() + colon + 1);
            settings.port = port > 0 && port < 65536 ? port : settings.port;
        }
    }
    if (settings.host.empty()) {
        settings.enabled = false;
    }
    return settings;
}

} // namespace quarrow
