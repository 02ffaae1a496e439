#pragma once

#include "api/Corvane.h"
#include "session/TzkSession.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace TZK {
namespace CPEER {

// The process-wide record behind the exported functions: the session, the host's callbacks and
// the status thread that reports to the host every 200 ms. Created on first use and never
// destroyed, so a host may call any export at any time of the process.
//
// Threads: every member may be called from any thread at any time. Init and Release run one at
// a time. An export works under a lease: Release grants none once it has begun, and destroys the
// session and the process-wide objects only after every lease has ended, so no export meets
// them half destroyed. Leases never wait, so a host callback may call exports even while a
// release waits for the thread it runs on. Release must not be called from a host callback.
class TzkEngineContext {
public:
    // What one export may use: the session, if any, and the process-wide objects.
    class Lease {
    public:
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease(Lease&& other) noexcept
            : m_pContext(std::exchange(other.m_pContext, nullptr)),
              m_pSession(std::exchange(other.m_pSession, nullptr)) {}
        Lease& operator=(Lease&&) = delete;
        ~Lease();

        // False while a release runs: the export then refuses.
        bool IsGranted() const { return m_pContext != nullptr; }
        // Null without a session (or when not granted).
        TzkSession* Get() const { return m_pSession; }

    private:
        friend class TzkEngineContext;
        Lease(TzkEngineContext* pContext, TzkSession* pSession)
            : m_pContext(pContext), m_pSession(pSession) {}

        TzkEngineContext* m_pContext;
        TzkSession* m_pSession;
    };

    static TzkEngineContext& Instance();

    // Builds the session and starts initialisation and the status thread; nothing when a
    // session exists. False when the session cannot be built.
    bool Init(const std::string& strConfigPath, const std::string& strDownloadDir,
              const std::string& strLocalVersion);
    // Stops the status thread, logs out from the trackers and destroys the session once no
    // export uses it any more; false without a session.
    bool Release();

    Lease TakeLease();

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
    void StatusThreadProc(Callbacks callbacks, TzkSession* pSession);
    static void Poll(const Callbacks& callbacks, TzkSession& session);
    void StopStatusThread();
    void PollNow();
    void EndLease();

    std::mutex m_lifecycleLock; // Init and Release, one at a time
    std::mutex m_sessionLock;   // the session slot, the lease count and the releasing flag
    std::condition_variable m_leasesEnded;
    std::unique_ptr<TzkSession> m_pSession;
    uint32_t m_nLeases = 0;
    bool m_bReleasing = false;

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
