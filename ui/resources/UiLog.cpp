/*
 * Formats a message into a fixed 1024-byte buffer and writes it to stderr behind the library's
 * prefix.
 */
#include "ui/resources/UiLog.h"

#include <cstdarg>
#include <cstdio>

namespace BrimbleUI {

void UiLog(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters, and vsnprintf terminates the buffer.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "BrimbleUI: %s\n", line);
}

} // namespace BrimbleUI
