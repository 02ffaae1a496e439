/*
 * Loads libPollwick.so with dlopen and resolves the five exports into function pointers. On
 * destruction it calls Unitialize before closing the library. A library or export that cannot be
 * found makes the constructor throw std::runtime_error.
 */
#include "PollwickLibrary.h"

#include <cstdlib>
#include <stdexcept>

#include <dlfcn.h>

namespace reporttest {
namespace {

// Looks up one export and casts it to the requested function pointer type; a missing symbol throws
// with its name.
template <typename Function> Function Resolve(void* handle, const char* name) {
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        throw std::runtime_error(std::string("libPollwick.so lacks ") + name);
    }
    return reinterpret_cast<Function>(address);
}

} // namespace

std::string PollwickLibrary::BuiltPath() {
    const char* bin = std::getenv("QUARROW_BIN_DIR");
    if (bin == nullptr) {
        throw std::runtime_error("QUARROW_BIN_DIR is not set");
    }
    return std::string(bin) + "/libPollwick.so";
}

// RTLD_NOW resolves every symbol at load, so unresolved references fail here rather than at first
// call, and RTLD_LOCAL keeps the library's symbols out of later lookups.
PollwickLibrary::PollwickLibrary(const std::string& path)
    : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (m_handle == nullptr) {
        throw std::runtime_error(std::string("dlopen: ") + dlerror());
    }
    Initialize = Resolve<PollwickInitializeFn>(m_handle, "Initialize");
    InitializeEx = Resolve<PollwickInitializeExFn>(m_handle, "InitializeEx");
    SendRequest = Resolve<PollwickSendRequestFn>(m_handle, "SendRequest");
    Unitialize = Resolve<PollwickUnitializeFn>(m_handle, "Unitialize");
    WaitForSent = Resolve<PollwickWaitForSentFn>(m_handle, "WaitForSent");
}

// Unitialize runs before dlclose, so the library's code is still mapped while it shuts down.
PollwickLibrary::~PollwickLibrary() {
    if (Unitialize != nullptr) {
        Unitialize();
    }
    dlclose(m_handle);
}

} // namespace reporttest
