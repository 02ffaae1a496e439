/*
 * Formats a drop reason printf-style into a fixed buffer and writes one line about it to stderr.
 */
#include "ReportLog.h"

#include <cstdarg>
#include <cstdio>

namespace pollwick {

void LogDroppedReport(const char* format, ...) {
    char reason[256];
    va_list args;
    va_start(args, format);
    // A reason longer than 255 bytes is cut off; vsnprintf still terminates the buffer.
    std::vsnprintf(reason, sizeof(reason), format, args);
    va_end(args);
    std::fprintf(stderr, "Pollwick: report dropped: %s\n", reason);
}

} // namespace pollwick
