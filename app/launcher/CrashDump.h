#pragma once

#include <string>

namespace quarrow {

// Installs the handler of the fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT), on an
// alternate stack for the calling thread. A crash on any thread writes a text dump (signal,
// fault address, thread, backtrace, the process's memory map) into `folder` as
// "dump<year>-<month>-<day> <hour>_<minute>_<second>-<pid>.dmp" in local time, created
// exclusively without following links, then ends the process by the same signal. Call once,
// on the main thread, before other threads start.
void InstallCrashHandler(const std::string& folder);

} // namespace quarrow
