#pragma once

#include <string>

namespace quarrow {

// The run's own say on action reports, shared by the program and its companion: whether they
// are switched off (QUARROW_REPORTS=off, 0, no or false) and another statistics host
// (QUARROW_REPORT_HOST=HOST[:PORT]).
bool ReportsSwitchedOff();
// Replaces host (and port, when given) with those of QUARROW_REPORT_HOST; nothing when unset.
void ApplyReportHostOverride(std::string& host, int& port);

} // namespace quarrow
