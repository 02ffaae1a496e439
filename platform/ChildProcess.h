#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace platform {

// Starts a program with an argument vector (no shell), in its own session, with stdio on
// /dev/null, in `workingDir` when not empty. True once the program has been executed, false
// when it could not be (not found, not executable, bad folder).
bool StartDetachedProcess(const std::vector<std::string>& argv, const std::string& workingDir = "");

// Runs a program with an argument vector (no shell) and waits for it; its exit status, or -1
// when it could not be executed or ended by a signal. `onStarted` learns the process id (to
// end the program from another thread) and `onEnded` is told when it is gone.
int RunAndWait(const std::vector<std::string>& argv,
               const std::function<void(pid_t)>& onStarted = {},
               const std::function<void(pid_t)>& onEnded = {});

} // namespace platform
