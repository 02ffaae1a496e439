/*
 * Reads the environment variables that let one run switch action reports off or send them to
 * another host. Both are read again at each call, so a value set earlier in the same process is
 * seen.
 */
#include "app/common/ReportEnvironment.h"

#include <cstdlib>

namespace quarrow {

bool ReportsSwitchedOff() {
    const char* value = std::getenv("QUARROW_REPORTS");
    if (value == nullptr) {
        return false;
    }
    const std::string text = value;
    return text == "off" || text == "0" || text == "no" || text == "false";
}

void ApplyReportHostOverride(std::string& host, int& port) {
    const char* value = std::getenv("QUARROW_REPORT_HOST");
    if (value == nullptr || *value == '\0') {
        return;
    }
    const std::string text = value;
    // The last colon splits host from port, so "stats:8080" gives port 8080. Without a colon the
    // whole text is the host. A port of 0 or above 65535 keeps the old one.
    const size_t colon = text.rfind(':');
    host = text.substr(0, colon);
    if (colon != std::string::npos) {
        const int number = std::atoi(text.c_str() + colon + 1);
        port = number > 0 && number < 65536 ? number : port;
    }
}

} // namespace quarrow
