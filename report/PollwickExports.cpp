// The four exported functions. Each catches everything: no exception crosses into the host.

#include "report/Pollwick.h"

#include "CPollwick.h"
#include "HttpSender.h"
#include "ModuleFolder.h"
#include "ReportLog.h"
#include "WebConfig.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace pollwick {
namespace {

// The process-wide instance, present while the library is initialised. The lock lets the
// engine's threads send reports while the host initialises or shuts down.
class Library {
public:
    ~Library() {
        // A host that never shut us down is exiting: stop the worker without waiting for the
        // service to answer.
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_pInstance) {
            m_pInstance->AbandonInFlight();
            m_pInstance.reset();
        }
    }

    bool Initialize(const ReportServerInfo* info) {
        std::optional<ServerSettings> supplied;
        if (info != nullptr) {
            supplied = SettingsFromInfo(*info);
            if (!supplied) {
                return false;
            }
        }
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_pInstance) {
            if (!PrepareHttp()) {
                return false;
            }
            auto instance = std::make_unique<CPollwick>(LoadWebConfig(ModuleFolder()));
            if (!instance->Start()) {
                return false;
            }
            m_pInstance = std::move(instance);
        }
        if (supplied) {
            m_pInstance->SetServerInfo(std::move(*supplied));
        }
        return true;
    }

    int SendRequest(const ReportRequest& request) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_pInstance) {
            return 0;
        }
        const auto record = CopyReportRequest(request, kMaxRequestText);
        if (!record) {
            LogDroppedReport("one of its texts is longer than %zu bytes", kMaxRequestText);
            return 0;
        }
        return m_pInstance->AddRequest(*record) ? 1 : 0;
    }

    bool WaitForSent(std::chrono::milliseconds timeout) {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_pInstance && m_pInstance->WaitUntilIdle(timeout);
    }

    void Unitialize() {
        std::unique_ptr<CPollwick> instance;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            instance = std::move(m_pInstance);
        }
        // Joined outside the lock, so that reports handed over meanwhile are refused at once
        // instead of waiting for the request in progress.
        instance.reset();
    }

private:
    std::mutex m_lock;
    std::unique_ptr<CPollwick> m_pInstance;
};

Library& TheLibrary() {
    static Library library;
    return library;
}

} // namespace
} // namespace pollwick

extern "C" {

POLLWICK_API bool Initialize(const ReportServerInfo* info) {
    try {
        return pollwick::TheLibrary().Initialize(info);
    } catch (...) {
        return false;
    }
}

POLLWICK_API bool InitializeEx(const char* iniPath) {
    try {
        if (iniPath == nullptr) {
            return false;
        }
        const auto values = pollwick::ReadInitializeFile(iniPath);
        if (!values) {
            return false;
        }
        const ReportServerInfo info = values->AsInfo();
        return pollwick::TheLibrary().Initialize(&info);
    } catch (...) {
        return false;
    }
}

POLLWICK_API int SendRequest(const ReportRequest* request) {
    try {
        return request != nullptr ? pollwick::TheLibrary().SendRequest(*request) : 0;
    } catch (...) {
        return 0;
    }
}

POLLWICK_API bool WaitForSent(int timeoutMs) {
    try {
        return pollwick::TheLibrary().WaitForSent(std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0));
    } catch (...) {
        return false;
    }
}

POLLWICK_API void Unitialize(void) {
    try {
        pollwick::TheLibrary().Unitialize();
    } catch (...) {
        // Stopping the worker does not throw; nothing may reach the host if it ever did.
    }
}

} // extern "C"
