/*
 * Chooses the dialog program from the environment and runs it through RunAndCapture. Its pid is
 * recorded in a process-wide list guarded by a mutex. CancelMessageBoxes can then send SIGTERM to
 * every dialog still running, from any thread.
 */
#include "platform/DialogProcess.h"

#include "platform/ChildProcess.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <mutex>

namespace platform {
namespace {

// Dialog processes still open, so that CancelMessageBoxes can end them.
struct OpenDialogs {
    std::mutex lock;
    std::vector<pid_t> pids;
};

OpenDialogs& Dialogs() {
    // The function-local static is built on first use, and that construction is thread-safe,
    // whichever thread gets here first.
    static OpenDialogs dialogs;
    return dialogs;
}

void Track(pid_t pid) {
    std::lock_guard<std::mutex> guard(Dialogs().lock);
    Dialogs().pids.push_back(pid);
}

void Untrack(pid_t pid) {
    std::lock_guard<std::mutex> guard(Dialogs().lock);
    auto& pids = Dialogs().pids;
    pids.erase(std::remove(pids.begin(), pids.end(), pid), pids.end());
}

} // namespace

std::optional<std::string> DialogProgram() {
    const char* stub = std::getenv("QUARROW_DIALOG_COMMAND");
    // A variable that is set but empty counts as unset.
    if (stub != nullptr && *stub != '\0') {
        return std::string(stub);
    }
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        return std::string("yad");
    }
    return std::nullopt;
}

DialogOutcome RunDialog(const std::vector<std::string>& argv) {
    // Track runs once the process exists and Untrack after it is reaped, so a listed pid still
    // belongs to the dialog.
    const CapturedRun run = RunAndCapture(argv, Track, Untrack);
    return DialogOutcome{run.status, run.output};
}

void CancelMessageBoxes() {
    std::lock_guard<std::mutex> guard(Dialogs().lock);
    for (const pid_t pid : Dialogs().pids) {
        // SIGTERM ends the dialog, and its RunDialog then returns status -1 because the process
        // was ended by a signal.
        kill(pid, SIGTERM);
    }
}

} // namespace platform
