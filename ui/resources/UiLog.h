#pragma once

namespace BrimbleUI {

// Diagnostics of the library: one line on stderr. The library keeps no log file of its own; a
// damaged skin or a failed system call is reported here and the operation fails.
void UiLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace BrimbleUI
