#pragma once

#include "PackOptions.h"
#include "SkinPackage.h"

namespace skinpack {

// Reads every input into the package, in command-line order. Throws std::runtime_error naming
// the input for a missing or unreadable file, a folder holding a subfolder or anything but
// regular files, the output package itself (an old package would be packed into the new one),
// and every name the package refuses.
void CollectEntries(const std::vector<PackInput>& inputs, const std::filesystem::path& output,
                    SkinPackage& package);

} // namespace skinpack
