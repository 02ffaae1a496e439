#pragma once

namespace pollwick {

// Says on stderr that a report was dropped and why. The library keeps no log file; a report it
// cannot send as the service expects is never sent in another form.
void LogDroppedReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace pollwick
