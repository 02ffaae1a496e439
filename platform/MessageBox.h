#pragma once

#include <string>

namespace platform {

enum class MessageBoxIcon { Information, Warning, Question, Error };
enum class MessageBoxButtons { Ok, YesNo };
enum class MessageBoxAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    std::string caption;  // UTF-8
    std::string text;     // UTF-8
    MessageBoxIcon icon = MessageBoxIcon::Information;
    MessageBoxButtons buttons = MessageBoxButtons::Ok;
    bool topmost = false;
    // What a user who cannot be asked gets: the answer that keeps their data.
    MessageBoxAnswer defaultAnswer = MessageBoxAnswer::Ok;
};

// Shows a message box and waits for the answer; any thread may call it.
//
// The box is a `yad` child process when a display exists. The environment variable
// QUARROW_DIALOG_COMMAND names another program to run in its place (tests point it at a stub):
// it gets the same arguments and answers by its exit status, 0 for Ok/Yes and 1 for No.
// Without a display (and without that variable), or when the program cannot run, the caption
// and text go to stderr and the default answer is taken.
MessageBoxAnswer ShowMessageBox(const MessageBoxRequest& request);

// Closes every dialog still open (message boxes and folder choosers), so that threads waiting
// for an answer can be stopped at shut-down; each message box returns the default answer of its
// request, each folder chooser no folder.
void CancelMessageBoxes();

} // namespace platform
