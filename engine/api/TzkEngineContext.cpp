/*
 * Keeps the engine's one session, the host's callbacks and the status thread behind the exported
 * functions. Init builds the session, publishes it under m_sessionLock, starts the configuration
 * download and then starts the status thread with a copy of the callbacks registered so far.
 * Exports work through leases from TakeLease. Release empties the session slot and refuses new
 * leases, joins the status thread, waits for the lease count to reach zero, and only then logs out
 * and destroys the session. The status thread polls every 200 ms, or sooner when PollNow signals
 * that a check ended, while manager initialisation states reach the host at once through
 * OnManagerInitState.
 */
#include "api/TzkEngineContext.h"

#include "core/TzkLog.h"

#include <chrono>
#include <string>

namespace TZK {
namespace CPEER {

namespace {
// The pause between polls. PollNow and StopStatusThread end it early.
constexpr auto kStatusInterval = std::chrono::milliseconds(200);
} // namespace

TzkEngineContext& TzkEngineContext::Instance() {
    // Never destroyed: the host may call in until the process ends.
    static TzkEngineContext* s_pContext = new TzkEngineContext();
    return *s_pContext;
}

bool TzkEngineContext::Init(const std::string& strConfigPath, const std::string& strDownloadDir,
                            const std::string& strLocalVersion) {
    // Held through the whole of Init, so a Release cannot interleave with it. A second Init
    // returns true and changes nothing.
    std::lock_guard<std::mutex> lifecycle(m_lifecycleLock);
    {
        std::lock_guard<std::mutex> guard(m_sessionLock);
        if (m_pSession) {
            return true;
        }
    }
    // If building the session throws, the exception leaves Init before anything is published, and
    // the export turns it into 0.
    auto pSession = std::make_unique<TzkSession>(strConfigPath, strDownloadDir, strLocalVersion);
    // Ownership moves into m_pSession below, so the status thread gets this raw pointer. It stays
    // valid until Release has joined that thread.
    TzkSession* pRaw = pSession.get();
    // A finished download is reported at once, not up to a poll interval later.
    pSession->SetCheckedHook([this] { PollNow(); });
    TzkTorrent_Manager* pManager = pSession->GetTorrentManager();
    pManager->SetInitStateCallback(&TzkEngineContext::OnManagerInitState, this);
    {
        // Published before the configuration thread starts: a host may call exports from the
        // events it sends.
        std::lock_guard<std::mutex> guard(m_sessionLock);
        m_pSession = std::move(pSession);
    }
    pManager->StartDownloadConfig();
    {
        // A released engine may be initialised again with working status polls.
        std::lock_guard<std::mutex> guard(m_quitLock);
        m_bQuit = false;
    }
    // The poll sees the registrations made before this call, never later ones.
    m_statusThread = std::thread(&TzkEngineContext::StatusThreadProc, this, CopyCallbacks(), pRaw);
    return true;
}

bool TzkEngineContext::Release() {
    std::lock_guard<std::mutex> lifecycle(m_lifecycleLock);
    std::unique_ptr<TzkSession> pSession;
    {
        // From here on no export is granted a lease.
        std::lock_guard<std::mutex> guard(m_sessionLock);
        // A second Release, or a Release without Init, returns false.
        if (!m_pSession) {
            return false;
        }
        pSession = std::move(m_pSession);
        // The flag is set under the same lock that moved the session out. A lease taken earlier
        // still points to a live session, since the local pSession keeps it until every lease has
        // ended.
        m_bReleasing = true;
    }
    // The thread is joined first, because it may be inside a host callback that holds leases
    // through exports. Those leases end when the callback returns, so the wait below can finish.
    StopStatusThread();
    {
        std::unique_lock<std::mutex> guard(m_sessionLock);
        m_leasesEnded.wait(guard, [this] { return m_nLeases == 0; });
    }
    pSession->OnClientLogout();
    pSession.reset();
    std::lock_guard<std::mutex> guard(m_sessionLock);
    // The flag is cleared only after the session is gone. From then on, leases are granted again
    // with a null session, and Init may run anew.
    m_bReleasing = false;
    return true;
}

TzkEngineContext::Lease TzkEngineContext::TakeLease() {
    std::lock_guard<std::mutex> guard(m_sessionLock);
    if (m_bReleasing) {
        // A refused lease carries no context, so its destructor does not touch the lease count.
        return Lease(nullptr, nullptr);
    }
    // The count changes under the same lock as the releasing flag, so Release cannot miss a lease
    // that is being granted.
    ++m_nLeases;
    return Lease(this, m_pSession.get());
}

void TzkEngineContext::EndLease() {
    {
        std::lock_guard<std::mutex> guard(m_sessionLock);
        --m_nLeases;
    }
    m_leasesEnded.notify_all();
}

TzkEngineContext::Lease::~Lease() {
    // Moved-from and refused leases hold a null context, so each granted lease ends exactly once.
    if (m_pContext != nullptr) {
        m_pContext->EndLease();
    }
}

void TzkEngineContext::StopStatusThread() {
    {
        std::lock_guard<std::mutex> guard(m_quitLock);
        // The flag is set under m_quitLock so that the status thread's wait predicate cannot miss
        // it.
        m_bQuit = true;
    }
    m_quitCond.notify_all();
    // The thread leaves its sleep at once; only a host callback still running can delay it, and
    // the thread is joined even then, since it reads the session about to be destroyed.
    if (m_statusThread.joinable()) {
        m_statusThread.join();
    }
}

void TzkEngineContext::SetStatusCallback(StatusCallBack pfn, CorvaneUserValue user) {
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_callbacks.pfnStatus = pfn;
    m_callbacks.statusUser = user;
}

void TzkEngineContext::SetSpeedCallback(SpeedAndSizeInfoCallBack pfn, CorvaneUserValue user) {
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_callbacks.pfnSpeed = pfn;
    m_callbacks.speedUser = user;
}

void TzkEngineContext::SetInvalidSourceCallback(InvalidaIPInfoCallBack pfn, CorvaneUserValue user) {
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_callbacks.pfnInvalid = pfn;
    m_callbacks.invalidUser = user;
}

// The copy is made under the lock, so each callback pointer arrives together with its own user
// value even while registrations change.
TzkEngineContext::Callbacks TzkEngineContext::CopyCallbacks() const {
    std::lock_guard<std::mutex> guard(m_callbackLock);
    return m_callbacks;
}

// Maps manager states to host codes: MNG_SERVER_CONFIG_LOADED becomes 3, MNG_INITIALISED becomes
// 1, and any state not listed becomes CORVANE_STATUS_NOT_READY (0).
int32_t TzkEngineContext::HostCodeOfInitState(int32_t nState) {
    switch (nState) {
    case 1:
        return CORVANE_STATUS_RESERVED;
    case 2:
    case MNG_SERVER_CONFIG_FAILED:
    case MNG_INIT_FAILED:
        return CORVANE_STATUS_INIT_FAILED;
    case MNG_SERVER_CONFIG_LOADED:
        return CORVANE_STATUS_VERSION_KNOWN;
    case MNG_INITIALISED:
        return CORVANE_STATUS_READY;
    case MNG_NO_DISK_SPACE:
        return CORVANE_STATUS_DISK_FULL;
    default:
        return CORVANE_STATUS_NOT_READY;
    }
}

void TzkEngineContext::OnManagerInitState(void* pContext, int32_t nState) {
    auto* pThis = static_cast<TzkEngineContext*>(pContext);
    // Runs on whichever thread the manager calls from, and copies the callbacks on every call.
    const Callbacks callbacks = pThis->CopyCallbacks();
    if (callbacks.pfnStatus != nullptr) {
        callbacks.pfnStatus(HostCodeOfInitState(nState), callbacks.statusUser);
    }
}

void TzkEngineContext::StatusThreadProc(Callbacks callbacks, TzkSession* pSession) {
    // With neither a status nor a speed callback registered before Init, the thread ends at once,
    // and invalid-source reports are then never delivered.
    if (callbacks.pfnStatus == nullptr && callbacks.pfnSpeed == nullptr) {
        return;
    }
    std::unique_lock<std::mutex> quitLock(m_quitLock);
    // m_quitLock is released during Poll, so PollNow and StopStatusThread never wait on a host
    // callback. The wait ends early on quit or on a poll request. Clearing m_bPollNow afterwards
    // makes one request cause one extra poll.
    while (!m_bQuit) {
        quitLock.unlock();
        Poll(callbacks, *pSession);
        quitLock.lock();
        m_quitCond.wait_for(quitLock, kStatusInterval, [this] { return m_bQuit || m_bPollNow; });
        m_bPollNow = false;
    }
}

void TzkEngineContext::PollNow() {
    {
        std::lock_guard<std::mutex> guard(m_quitLock);
        m_bPollNow = true;
    }
    m_quitCond.notify_all();
}

void TzkEngineContext::Poll(const Callbacks& callbacks, TzkSession& session) {
    TzkSession* pSession = &session;
    TzkTorrent_Manager* pManager = pSession->GetTorrentManager();
    // Both sizes are read before any callback runs.
    const auto nTotal = static_cast<int64_t>(pManager->GetTotalSize());
    const auto nDownloaded = static_cast<int64_t>(pManager->GetDownloadedSize());
    if (callbacks.pfnStatus != nullptr) {
        // The session's init flag goes to the host unchanged, without HostCodeOfInitState.
        callbacks.pfnStatus(pSession->GetInitFlag(), callbacks.statusUser);
    }
    if (callbacks.pfnSpeed != nullptr) {
        uint32_t nDownload = 0;
        uint32_t nUpload = 0;
        pSession->GetTransferRates(nDownload, nUpload);
        // Only the download rate is passed, cast to int32_t; the upload rate is read but not
        // reported.
        callbacks.pfnSpeed(static_cast<int32_t>(nDownload), nDownloaded, nTotal,
                           callbacks.speedUser);
    }
    std::string strSource;
    std::string strAddress;
    // The host is called only when a report was taken and both texts are non-empty.
    if (callbacks.pfnInvalid != nullptr &&
        pSession->TakeInvalidSourceReport(strSource, strAddress) && !strSource.empty() &&
        !strAddress.empty()) {
        callbacks.pfnInvalid(strSource.c_str(), strAddress.c_str(), callbacks.invalidUser);
    }
}

} // namespace CPEER
} // namespace TZK
