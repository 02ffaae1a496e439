#pragma once

#include <string>

namespace pollwick {

// The folder of the shared library this code is part of (where its settings file lives),
// without a trailing '/'; empty when it cannot be found.
std::string ModuleFolder();

} // namespace pollwick
