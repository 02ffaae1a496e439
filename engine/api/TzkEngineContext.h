#pragma once

#include "api/Corvane.h"
#include "session/TzkSession.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace TZK {
namespace CPEER {

// The process-wide record behind the exported functions: the session, the host's callbacks and
// the status thread that reports to the host every 200 ms. Created on first use and never
// destroyed, so a host may call any export at any time of the process.
class TzkEngineContext {
public:
    static TzkEngineContext& Instance();

    // Builds the session and starts initialisation and the status thread; nothing when a
    // session exists. False when the session cannot be built.
    bool Init(const std::string& strConfigPath, const std::string& strDownloadDir,
              const std::string& strLocalVersion);
    // Stops the status thread, logs out from the trackers and destroys the session; false
    // without a session.
    bool Release();

    TzkSession* GetSession() const { return m_pSession.get(); }

    void SetStatusCallback(StatusCallBack pfn, CorvaneUserValue user);
    void SetSpeedCallback(SpeedAndSizeInfoCallBack pfn, CorvaneUserValue user);
    void SetInvalidSourceCallback(InvalidaIPInfoCallBack pfn, CorvaneUserValue user);

    // The host code of a manager initialisation state.
    static int32_t HostCodeOfInitState(int32_t nState);

private:
    struct Callbacks {
        StatusCallBack pfnStatus = nullptr;
        CorvaneUserValue statusUser = 0;
        SpeedAndSizeInfoCallBack pfnSpeed = nullptr;
        CorvaneUserValue speedUser = 0;
        InvalidaIPInfoCallBack pfnInvalid = nullptr;
        CorvaneUserValue invalidUser = 0;
    };

    TzkEngineContext() = default;
    Callbacks CopyCallbacks() const;
    static void OnManagerInitState(void* pContext, int32_t nState);
    void StatusThreadProc(Callbacks callbacks);
    void Poll(const Callbacks& callbacks);
    void StopStatusThread();
    void PollNow();

    std::unique_ptr<TzkSession> m_pSession;

    mutable std::mutex m_callbackLock;
    Callbacks m_callbacks;

    std::thread m_statusThread;
    std::mutex m_quitLock; // with m_quitCond, lets the status thread's sleep end at once
    std::condition_variable m_quitCond;
    bool m_bQuit = false;
    bool m_bPollNow = false; // a check ended: the status may have changed
};

} // namespace CPEER
} // namespace TZK
