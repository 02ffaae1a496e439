#pragma once

#include <string>

namespace quarrow {

enum class CompanionMode { Install = 0, Uninstall = 1 };

// Starts the companion program BrimbleRes of the deployment folder with "Install" or
// "Uninstall" (it sends its own report with the settings of info.brimble there), by absolute
// path from an argument list, in the deployment folder. Neither waits for it nor checks it.
// False when it could not be started.
bool RunCompanion(const std::string& deployFolder, CompanionMode mode);

} // namespace quarrow
