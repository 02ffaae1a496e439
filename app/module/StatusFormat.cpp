/*
 * Formats the main window's figures as strings, with no shared state. Sizes scale by 1024 per unit
 * and are cut, not rounded.
 */
#include "app/module/StatusFormat.h"

#include <cstdio>

namespace quarrow {

std::string FormatByteSize(uint64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + " bytes";
    }
    static const char* const kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    size_t unit = 0;
    // Hundredths of the unit, so that three significant digits can be cut, not rounded.
    unsigned long long whole = bytes / 1024;
    unsigned long long rest = bytes % 1024;
    // Example: 1,270,000 bytes gives 1240 KB with rest 240; one pass gives whole 1 and rest 216 in
    // MB, hundredths 21600/1024 = 21, so "1.21 MB". The loop stops at EB, the last unit.
    while (whole >= 1024 && unit + 1 < sizeof(kUnits) / sizeof(kUnits[0])) {
        rest = whole % 1024;
        whole /= 1024;
        ++unit;
    }
    const unsigned long long hundredths = rest * 100 / 1024;
    char text[32];
    if (whole >= 100) {
        std::snprintf(text, sizeof(text), "%llu %s", whole, kUnits[unit]);
    } else if (whole >= 10) {
        std::snprintf(text, sizeof(text), "%llu.%llu %s", whole, hundredths / 10, kUnits[unit]);
    } else {
        std::snprintf(text, sizeof(text), "%llu.%02llu %s", whole, hundredths, kUnits[unit]);
    }
    return text;
}

std::string FormatSpeed(uint32_t bytesPerSecond) {
    char text[32];
    // Example: 1,000,000 bytes/s gives "976KB/s"; 1,048,576 gives "1.00M/s".
    if (bytesPerSecond <= 1000000) {
        std::snprintf(text, sizeof(text), "%uKB/s", bytesPerSecond / 1024);
    } else {
        std::snprintf(text, sizeof(text), "%.2fM/s", bytesPerSecond / 1024.0 / 1024.0);
    }
    return text;
}

double ProgressPercent(uint64_t downloaded, uint64_t total, bool settled) {
    if (total == 0) {
        return 0;
    }
    const double percent = static_cast<double>(downloaded) * 100.0 / static_cast<double>(total);
    if (percent > 100) {
        return 100;
    }
    // Example: 99.995 while running shows 99.99; once settled it is returned unchanged.
    if (percent > 99.99 && !settled) {
        return 99.99;
    }
    return percent;
}

std::string FormatProgress(const std::string& label, double percent) {
    char text[32];
    std::snprintf(text, sizeof(text), ":%.2f%%", percent);
    return label + text;
}

} // namespace quarrow
