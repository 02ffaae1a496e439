/*
 * Starts the deployment folder's companion program as a detached process, with the mode word as
 * its only argument and the folder as its working folder.
 */
#include "app/module/Companion.h"

#include "platform/ChildProcess.h"

namespace quarrow {

bool RunCompanion(const std::string& deployFolder, CompanionMode mode) {
    const char* argument = mode == CompanionMode::Install ? "Install" : "Uninstall";
    return platform::StartDetachedProcess({deployFolder + "/BrimbleRes", argument}, deployFolder);
}

} // namespace quarrow
