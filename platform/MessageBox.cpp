/*
 * Shows a message box by running a dialog program as a child process and reading its exit status
 * as the answer. DialogArguments builds the command line from the request. Without a dialog
 * program, or when it cannot run, Unattended prints caption and text to stderr and returns the
 * request's default answer.
 */
#include "platform/MessageBox.h"

#include "platform/DialogProcess.h"

#include <cstdio>
#include <vector>

namespace platform {
namespace {

// Information, and any value not listed, fall through to the information icon.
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
    // --no-markup makes the dialog show caption and text literally, so characters such as '<' or
    // '&' in them are not read as markup.
    std::vector<std::string> argv = {program,
                                     "--title=" + request.caption,
                                     "--text=" + request.text,
                                     std::string("--image=") + IconName(request.icon),
                                     "--center",
                                     "--no-markup"};
    if (request.topmost) {
        argv.emplace_back("--on-top");
    }
    // Each button carries the exit status the dialog ends with, which ShowMessageBox maps back: 0
    // to Yes or Ok, 1 to No.
    if (request.buttons == MessageBoxButtons::YesNo) {
        argv.emplace_back("--button=Yes:0");
        argv.emplace_back("--button=No:1");
    } else {
        argv.emplace_back("--button=OK:0");
    }
    return argv;
}

MessageBoxAnswer Unattended(const MessageBoxRequest& request) {
    std::fprintf(stderr, "[%s] %s\n", request.caption.c_str(), request.text.c_str());
    return request.defaultAnswer;
}

} // namespace

MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request) {
    const std::optional<std::string> program = DialogProgram();
    if (!program) {
        return Unattended(request);
    }
    const int status = RunDialog(DialogArguments(*program, request)).status;
    // A negative status is taken as the dialog never having run, so the request is answered
    // unattended.
    if (status < 0) {
        return Unattended(request);
    }
    // An Ok box has a single answer, so any exit status, a closed window included, counts as Ok.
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

} // namespace platform
