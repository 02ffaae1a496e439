#pragma once

#include "ServerSettings.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace pollwick {

// The longest request text the sender takes, in bytes; longer reports are refused when they are
// handed over rather than cut on the way out.
constexpr size_t kMaxRequestText = 4095;

// Prepares the HTTP layer once per process; false when it cannot work.
bool PrepareHttp();

// Sends one request text to the report service: as the query of a GET (url?text) or as the body
// of a POST, with the headers the service has always been sent. Fire-and-forget: whatever the
// answer, and after a failed connection or a time-out (5 s to connect, 3 s without progress
// after that), the report is done with. `abandon` cuts a request short when the process ends.
// Returns whether the service answered 200.
void SendReportText(const ServerSettings& settings, const std::string& text,
                    const std::atomic<bool>& abandon);

} // namespace pollwick
