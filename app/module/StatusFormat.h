#pragma once

// The figures of the main window as texts.

#include <cstdint>
#include <string>

namespace quarrow {

// A byte count as the system's size formatter writes it: "532 bytes", then three significant
// digits with the unit, cut rather than rounded ("1.21 MB", "12.1 KB", "976 KB").
std::string FormatByteSize(uint64_t bytes);

// The speed line: "%dKB/s" (bytes / 1024) up to 1,000,000 bytes per second, "%.2fM/s" above.
std::string FormatSpeed(uint32_t bytesPerSecond);

// The download's percentage: 0 with no total, at most 100, and at most 99.99 until the files
// are checked or finished (`settled`), so a running download never shows 100.
double ProgressPercent(uint64_t downloaded, uint64_t total, bool settled);

// The status line while downloading: "<label>:<percent with two decimals>%".
std::string FormatProgress(const std::string& label, double percent);

} // namespace quarrow
