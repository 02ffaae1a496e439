/*
 * Opens the engine library with dlopen and fills each function-pointer member from the export of
 * the same name, throwing std::runtime_error at the first load or lookup that fails.
 */
#include "EngineLibrary.h"

#include <dlfcn.h>
#include <stdexcept>

EngineLibrary::EngineLibrary(const std::string& path) {
    // RTLD_NOW binds the library's own undefined symbols at load, so a missing dependency fails
    // here instead of at the first call; RTLD_LOCAL keeps its symbols out of later lookups.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_handle == nullptr) {
        throw std::runtime_error(std::string("cannot load the engine: ") + dlerror());
    }
    Resolve(InitDownEng, "InitDownEng");
    Resolve(SetLogDirectory, "SetLogDirectory");
    Resolve(RegStatusCallBack, "RegStatusCallBack");
    Resolve(RegSpeedAndSizeInfoCallBack, "RegSpeedAndSizeInfoCallBack");
    Resolve(RegInvalidaIPInfoCallBack, "RegInvalidaIPInfoCallBack");
    Resolve(StartWork, "StartWork");
    Resolve(PauseWork, "PauseWork");
    Resolve(ResumeWork, "ResumeWork");
    Resolve(ReleaseDownEng, "ReleaseDownEng");
    Resolve(GetCurrentVersion, "GetCurrentVersion");
    Resolve(GetCollectDataInfo, "GetCollectDataInfo");
}

// F is deduced from the member's pointer type, so each pointer gets the exact type of the declared
// function.
template <typename F>
void EngineLibrary::Resolve(F*& function, const char* name) {
    function = reinterpret_cast<F*>(dlsym(m_handle, name));
    if (function == nullptr) {
        throw std::runtime_error(std::string("the engine does not export ") + name);
    }
}
