#pragma once

#include "report/Pollwick.h"

#include <string>

namespace reporttest {

// libPollwick.so loaded the way the program loads it: dlopen by path, each export by dlsym.
// Shuts the library down on destruction, so a failed test never leaves its worker running.
class PollwickLibrary {
public:
    // $QUARROW_BIN_DIR/libPollwick.so
    static std::string BuiltPath();

    explicit PollwickLibrary(const std::string& path = BuiltPath());
    ~PollwickLibrary();
    PollwickLibrary(const PollwickLibrary&) = delete;
    PollwickLibrary& operator=(const PollwickLibrary&) = delete;

    PollwickInitializeFn Initialize = nullptr;
    PollwickInitializeExFn InitializeEx = nullptr;
    PollwickSendRequestFn SendRequest = nullptr;
    PollwickUnitializeFn Unitialize = nullptr;
    PollwickWaitForSentFn WaitForSent = nullptr;

private:
    void* m_handle = nullptr;
};

} // namespace reporttest
