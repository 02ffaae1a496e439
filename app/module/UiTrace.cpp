/*
 * Appends changed window-state lines to the file named by QUARROW_UI_TRACE at construction,
 * opening it anew for each line and skipping repeats of the last line.
 */
#include "app/module/UiTrace.h"

#include <cstdlib>
#include <fstream>

namespace quarrow {

UiTrace::UiTrace() {
    if (const char* path = std::getenv("QUARROW_UI_TRACE")) {
        m_path = path;
    }
}

void UiTrace::Record(const std::string& line) {
    if (m_path.empty() || line == m_last) {
        return;
    }
    m_last = line;
    std::ofstream file(m_path, std::ios::app);
    file << line << '\n';
}

} // namespace quarrow
