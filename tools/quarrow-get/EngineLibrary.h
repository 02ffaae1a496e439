#pragma once

#include "Corvane.h"

#include <string>

// The engine's exports, resolved by name from a library loaded by path. The library is never
// unloaded: the engine keeps process-wide state until the process ends.
struct EngineLibrary {
    // Throws std::runtime_error naming the library or the missing export.
    explicit EngineLibrary(const std::string& path);
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    decltype(&::InitDownEng) InitDownEng = nullptr;
    decltype(&::SetLogDirectory) SetLogDirectory = nullptr;
    decltype(&::RegStatusCallBack) RegStatusCallBack = nullptr;
    decltype(&::RegSpeedAndSizeInfoCallBack) RegSpeedAndSizeInfoCallBack = nullptr;
    decltype(&::RegInvalidaIPInfoCallBack) RegInvalidaIPInfoCallBack = nullptr;
    decltype(&::StartWork) StartWork = nullptr;
    decltype(&::PauseWork) PauseWork = nullptr;
    decltype(&::ResumeWork) ResumeWork = nullptr;
    decltype(&::ReleaseDownEng) ReleaseDownEng = nullptr;
    decltype(&::GetCurrentVersion) GetCurrentVersion = nullptr;
    decltype(&::GetCollectDataInfo) GetCollectDataInfo = nullptr;

private:
    template <typename F>
    void Resolve(F*& function, const char* name);

    void* m_handle = nullptr;
};
