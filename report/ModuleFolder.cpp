#include "ModuleFolder.h"

#include <dlfcn.h>

namespace pollwick {
namespace {

// An address inside this module for dladdr to place.
const char kAnchor = 0;

} // namespace

std::string ModuleFolder() {
    Dl_info info{};
    if (dladdr(&kAnchor, &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    const std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace pollwick
