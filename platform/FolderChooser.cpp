#include "platform/FolderChooser.h"

#include "platform/DialogProcess.h"

#include <cstdio>
#include <vector>

namespace platform {

std::optional<std::string> ChooseFolder(const FolderRequest& request) {
    const std::optional<std::string> program = DialogProgram();
    if (!program) {
        std::fprintf(stderr, "[%s] no display to choose a folder on\n", request.title.c_str());
        return std::nullopt;
    }
    std::vector<std::string> argv = {*program,  "--file",         "--directory",
                                     "--center", "--title=" + request.title};
    if (!request.initialFolder.empty()) {
        // A trailing slash makes the chooser open the folder itself rather than its parent.
        argv.push_back("--filename=" + request.initialFolder + "/");
    }
    const DialogOutcome outcome = RunDialog(argv);
    if (outcome.status != 0) {
        return std::nullopt;
    }
    std::string folder = outcome.output;
    while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) {
        folder.pop_back();
    }
    // One path, absolute; anything else (several lines, a relative name) is no answer.
    if (folder.empty() || folder.front() != '/' || folder.find('\n') != std::string::npos) {
        return std::nullopt;
    }
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder;
}

} // namespace platform
