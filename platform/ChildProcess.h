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

// The same, executing the open file `programFd` (fexecve) instead of looking argv[0] up, so
// that what runs is the very file the caller opened and checked, whatever its path names by
// then. argv[0] is only the name the program sees.
bool StartDetachedProgram(int programFd, const std::vector<std::string>& argv,
                          const std::string& workingDir);

// Runs a program with an argument vector (no shell) and waits for it; its exit status, or -1
// when it could not be executed or ended by a signal. `onStarted` learns the process id (to
// end the program from another thread) and `onEnded` is told when it is gone.
int RunAndWait(const std::vector<std::string>& argv,
               const std::function<void(pid_t)>& onStarted = {},
               const std::function<void(pid_t)>& onEnded = {});

// RunAndWait that also returns what the program wrote to its standard output (at most
// `outputLimit` bytes are kept; the rest is read and dropped).
struct CapturedRun {
    int status = -1;
    std::string output;
};
CapturedRun RunAndCapture(const std::vector<std::string>& argv,
                          const std::function<void(pid_t)>& onStarted = {},
                          const std::function<void(pid_t)>& onEnded = {},
                          size_t outputLimit = 64 * 1024);

} // namespace platform
