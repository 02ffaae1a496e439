#include "platform/MessageBox.h"

#include "platform/ChildProcess.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace platform {
namespace {

const char* IconName(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::Warning:
        return "dialog-warning";
    case MessageBoxIcon::Question:
        return "dialog-question";
    case MessageBoxIcon::Error:
        return "dialog-error";
    case MessageBoxIcon::Information:
        break;
    }
    return "dialog-information";
}

std::vector<std::string> DialogArguments(const std::string& program,
                                         const MessageBoxRequest& request) {
    std::vector<std::string> argv = {program,
                                     "--title=" + request.caption,
                                     "--text=" + request.text,
                                     std::string("--image=") + IconName(request.icon),
                                     "--center",
                                     "--no-markup"};
    if (request.topmost) {
        argv.emplace_back("--on-top");
    }
    if (request.buttons == MessageBoxButtons::YesNo) {
        argv.emplace_back("--button=Yes:0");
        argv.emplace_back("--button=No:1");
    } else {
        argv.emplace_back("--button=OK:0");
    }
    return argv;
}

// Dialog processes still open, so that CancelMessageBoxes can end them.
struct OpenDialogs {
    std::mutex lock;
    std::vector<pid_t> pids;
};

OpenDialogs& Dialogs() {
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

MessageBoxAnswer Unattended(const MessageBoxRequest& request) {
    std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    return request.defaultAnswer;
}

} // namespace

MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) {
    const char* stub = std::getenv("QUARROW_DIALOG_COMMAND");
    const char* display = std::getenv("DISPLAY");
    std::string program;
    if (stub != nullptr && *stub != '\0') {
        program = stub;
    } else if (display != nullptr && *display != '\0') {
        program = "yad";
    } else {
        return Unattended(request);
    }
    const int status = RunAndWait(DialogArguments(program, request), Track, Untrack);
    if (status < 0) {
        return Unattended(request);
    }
    if (request.buttons == MessageBoxButtons::Ok) {
        return MessageBoxAnswer::Ok;
    }
    if (status == 0) {
        return MessageBoxAnswer::Yes;
    }
    if (status == 1) {
        return MessageBoxAnswer::No;
    }
    // Closed without an answer (window closed, Escape, cancelled): the answer that keeps the
    // user's data.
    return request.defaultAnswer;
}

void CancelMessageBoxes() {
    std::lock_guard<std::mutex> guard(Dialogs().lock);
    for (const pid_t pid : Dialogs().pids) {
        kill(pid, SIGTERM);
    }
}

} // namespace platform
