#pragma once

#include <optional>
#include <string>

namespace platform {

struct FolderRequest {
    std::string title;         // UTF-8
    std::string initialFolder; // preselected when it exists; may be empty
};

// Lets the user choose a folder with the dialog program of DialogProcess.h (yad's folder
// chooser, or the QUARROW_DIALOG_COMMAND stub, which gets the same arguments, prints the chosen
// folder on its standard output and exits 0, or exits 1 for a cancel). Waits for the answer;
// run it off the UI thread. The absolute folder chosen, or nothing when the user cancelled, no
// dialog can be shown, or the answer is not an absolute path.
std::optional<std::string> ChooseFolder(const FolderRequest& request);

} // namespace platform
