#pragma once

// The program that shows the system's dialogs (message boxes, the folder chooser): `yad` as a
// child process when a display exists. The environment variable QUARROW_DIALOG_COMMAND names
// another program to run in its place (tests point it at a stub); it gets the same arguments.
// Any thread may run a dialog; CancelMessageBoxes (MessageBox.h) ends every one still open.

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The program to run, or nothing when no dialog can be shown (no display and no stub).
std::optional<std::string> DialogProgram();

// Runs the dialog program with these arguments (argv[0] is the program) and waits for it; its
// exit status (-1 when it could not run or was ended by a signal) and its standard output.
struct DialogOutcome {
    int status = -1;
    std::string output;
};
DialogOutcome RunDialog(const std::vector<std::string>& argv);

} // namespace platform
