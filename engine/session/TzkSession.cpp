/*
 * Runs one engine session from construction to shut-down. The constructor sets up the log, the
 * configuration, the torrent manager and the file check, and creates three idle threads. The
 * manager's start-thread hook (OnStartThread) calls StartThreads, which starts the network peer
 * before the threads. The run thread waits for the manager to initialise and then drives it. The
 * check thread hashes files and sleeps until woken, and the ping thread feeds probe results into
 * the upload limit control every ten seconds. The destructor undoes all of this in a fixed order,
 * and bad HTTP sources gather under m_lock into a single pending report that the host polls.
 */
#include "session/TzkSession.h"

#include "config/TzkLoadConfig.h"
#include "core/TzkConfig.h"
#include "core/TzkExceptions.h"
#include "core/TzkLog.h"
#include "http/TzkHttpTaskQueue.h"
#include "http/TzkHttpWorkerPool.h"
#include "http/TzkMirrorTable.h"
#include "http/TzkPing.h"
#include "net/peers/GP2PClientPeerMng.h"
#include "platform/SteadyClock.h"
#include "storage/GP2PDownFileMng.h"
#include "storage/GP2PFileMng.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

constexpr auto kInitPollInterval = std::chrono::milliseconds(50);
constexpr auto kRunStepInterval = std::chrono::milliseconds(5);
constexpr auto kCheckInterval = std::chrono::milliseconds(50);
constexpr auto kPingIdleInterval = std::chrono::milliseconds(50);
// Because the ping thread looks at the clock every 50 ms, a probe starts between 10.00 and about
// 10.05 s after the previous one ended.
constexpr uint64_t kPingPeriodMs = 10000;

// The singleton is destroyed in DestroyProcessWideObjects, so nothing may call this after the
// destructor has run that.
TzkLoadConfig* Config() {
    return TzkLoadConfig::Instance();
}

// The process-wide objects a session has used, destroyed in their fixed order when it ends.
void DestroyProcessWideObjects() {
    TZK::NETWORK::TzkHttpWorkerPool::DestroyInstance();
    // A mirror silent in this session gets its chance again in the next one.
    TZK::NETWORK::TzkMirrorTable::Shared().Clear();
    TZK::NETWORK::TzkHttpTaskQueue::DestroyInstance();
    TZK::P2P::GP2PFileMng::DestroyInstance();
    TZK::P2P::GP2PDownFileMng::DestroyInstance();
    TzkLoadConfig::DestroyInstance();
    TZK::P2P::GP2PClientPeerMng::DestroyInstance();
}

// Reads the stop flag of the thread's run object; every caller passes a thread pointer that has
// been non-null since construction.
bool IsStopping(const std::unique_ptr<TZK::CORE::TzkThread>& pThread) {
    return pThread->GetRun()->IsStop();
}

// Runs one thread step; an exception ends the step, not the thread.
template <typename Step> void GuardedStep(const char* szName, Step&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        // Only std::exception and its derived types are caught and logged; anything else leaves
        // the step.
        WriteLog("%s , %s", szName, e.what());
    }
}

} // namespace

// The log writer starts first so that every later step can log. The version and client
// configuration path are set before the manager exists, because its start-thread hook reads that
// path.
TzkSession::TzkSession(const std::string& strClientConfigPath, const std::string& strDownloadDir,
                       const std::string& strLocalVersion) {
    TZK::CORE::StartLogWriter();
    Config()->SetVersion(strLocalVersion);
    Config()->SetClientConfigPath(strClientConfigPath);

    m_pTorrentMng = std::make_unique<TzkTorrent_Manager>(strDownloadDir);
    m_pTorrentMng->SetStartThreadHook(&TzkSession::OnStartThread, this);
    m_pDownFileCheck = std::make_unique<TzkCheck>(m_pTorrentMng.get());
    // The dropper reads the atomic view rather than m_pNetPeer, so the check thread never takes
    // m_startLock; while no peer is running the view is null and the drop is skipped.
    m_pDownFileCheck->SetPieceDropper([this](const TzkFileId& key, uint32_t nPieceIndex) {
        if (TzkClientNetPeer* pNetPeer = m_pNetPeerView.load()) {
            pNetPeer->DropPiece(key, nPieceIndex);
        }
    });

    // The threads are only created here; StartThreads starts them.
    m_pRunThread = std::make_unique<TZK::CORE::TzkThread>(
        new TZK::CORE::TzkThreadFun(&TzkSession::RunThreadProc, this));
    m_pCheckThread = std::make_unique<TZK::CORE::TzkThread>(
        new TZK::CORE::TzkThreadFun(&TzkSession::CheckThreadProc, this));
    m_pPing = std::make_unique<TZK::NETWORK::TzkPing>();
    m_pPingThread = std::make_unique<TZK::CORE::TzkThread>(
        new TZK::CORE::TzkThreadFun(&TzkSession::PingThreadProc, this));
}

// Threads stop first so that none of them still uses the manager, the check or the peer. Owned
// objects and process-wide singletons go next, and the log goes last so that every step before it
// can still write.
TzkSession::~TzkSession() {
    WriteLog("%s , Begin Quit Session : %s", "TZK::CPEER::TzkSession::~TzkSession", "TRUE");
    m_pRunThread->Stop();
    // A check of a large file would hold the check thread until the whole file is hashed.
    m_pDownFileCheck->Cancel();
    m_pCheckThread->Stop();
    if (m_pPing) {
        // A probe waits seconds for echo replies; it must not hold the ping thread's stop.
        m_pPing->Cancel();
    }
    m_pPingThread->Stop();
    // This runs after the threads stop and before DestroyProcessWideObjects, because StopNetPeer
    // clears the HTTP task queue, which must still exist at that point.
    StopNetPeer();

    m_pPing.reset();
    // The network is not owned, so it is only forgotten here.
    m_pNetwork = nullptr;
    m_pDownFileCheck.reset();
    m_pTorrentMng.reset();
    DestroyProcessWideObjects();
    WriteLog("%s , End Quit Session", "TZK::CPEER::TzkSession::~TzkSession");
    TZK::CORE::DestroyLog();
}

void TzkSession::StartThreads() {
    // The peer starts first, so the piece dropper and the rate reading find it once the threads
    // run.
    StartNetPeer();
    m_pRunThread->Start();
    m_pCheckThread->Start();
    m_pPingThread->Start();
}

void TzkSession::SetCheckedHook(std::function<void()> pfnChecked) {
    m_pTorrentMng->SetCheckedHook(std::move(pfnChecked));
}

// Returns 0 until the manager has initialised or when there are no torrents. Any failed torrent
// wins, and the last failed one in list order decides between 12 (creation) and 11 (check).
// Otherwise any unfinished torrent gives 6, then any torrent awaiting check gives 4, then any
// verified torrent gives 7. Example: [VERIFIED, CHECKING] gives 4, and [creation failed,
// CHECK_FAILED] gives 11.
int32_t TzkSession::GetInitFlag() const {
    if (!m_pTorrentMng) {
        WriteLog("%s m_pTorrentMng is null.", "TZK::CPEER::TzkSession::GetInitFlag");
        return 0;
    }
    if (m_pTorrentMng->GetInitState() != MNG_INITIALISED) {
        return 0;
    }
    bool bUnfinished = false;
    bool bVerified = false;
    bool bAwaitingCheck = false;
    bool bFound = false;
    int32_t nResult = 0;
    for (const auto& pTorrent : m_pTorrentMng->GetTorrents()) {
        const int32_t nState = pTorrent->GetStatus().GetState();
        switch (nState) {
        case TORRENT_VERIFIED:
            bVerified = true;
            break;
        case TORRENT_CHECKING:
            bAwaitingCheck = true;
            break;
        default:
            bUnfinished = true;
            break;
        }
        if (IsCreationFailedState(nState)) {
            nResult = 12;
            bFound = true;
        } else if (nState == TORRENT_CHECK_FAILED) {
            nResult = 11;
            bFound = true;
        }
    }
    if (bFound) {
        return nResult;
    }
    if (bUnfinished) {
        return 6;
    }
    if (bAwaitingCheck) {
        return 4;
    }
    return bVerified ? 7 : 0;
}

void TzkSession::OnClientLogout() {
    if (m_pNetwork != nullptr) {
        m_pNetwork->LogoutTrackers();
    }
}

// Without a network this does nothing, so a limit set before SetNetwork is lost. A super-node
// tracker always gets 0 (unlimited), overriding the control's decision, and the stored value is
// whatever was actually applied.
void TzkSession::SetUploadLimitSpeed(uint32_t nLimit) {
    if (m_pNetwork == nullptr) {
        return;
    }
    if (IsSuperNode(m_pNetwork->GetTrackerAddress())) {
        nLimit = 0;
    }
    m_nUploadLimitSpeed.store(nLimit);
    m_pNetwork->SetUploadLimit(nLimit);
}

bool TzkSession::IsSuperNode(const std::string& strTrackerAddress) const {
    if (strTrackerAddress.empty() || m_pTorrentMng->GetInitState() != MNG_INITIALISED) {
        return false;
    }
    // The super nodes are listed by address; a connection text may carry a port.
    const std::string strIP = strTrackerAddress.substr(0, strTrackerAddress.find(':'));
    return Config()->IsSuperNode(strIP) || Config()->IsSuperNode(strTrackerAddress);
}

void TzkSession::PingNetWork() {
    // The ping hosts and the ceiling come with the server configuration, which the
    // configuration thread is still writing until initialisation completes.
    if (!m_pPing || m_pTorrentMng->GetInitState() != MNG_INITIALISED) {
        return;
    }
    bool bAnswered = false;
    std::string strLastAddress;
    // Hosts are tried in order until one answers. Reset before each probe keeps the average to
    // that host alone. An empty list counts as a failed ping and logs an empty address.
    for (const std::string& strAddress : Config()->m_vecPingUrl) {
        strLastAddress = strAddress;
        m_pPing->Reset();
        if (m_pPing->PingFast(strAddress.c_str())) {
            bAnswered = true;
            break;
        }
    }
    // A negative configured ceiling becomes 0.
    const auto nCeilingKb = static_cast<uint32_t>(std::max(Config()->m_nPeerUploadMaxSpeed, 0));
    TzkUploadLimitControl::Decision decision;
    if (bAnswered) {
        decision = m_uploadControl.OnPingSucceeded(m_pPing->GetAverage(), nCeilingKb);
    } else {
        decision = m_uploadControl.OnPingFailed(nCeilingKb);
        WriteLog("%s ,Ping [%s] is Timeout.", "TZK::CPEER::TzkSession::PingNetWork",
                 strLastAddress.c_str());
    }
    if (decision.bApply) {
        SetUploadLimitSpeed(decision.nLimit);
    }
}

// The first error for a file starts its address at count 1, and a 404 is reported at once. A
// repeated address counts up and is reported once, when it reaches the configured maximum. A new
// address for a file already listed starts at 0. Example with a maximum of 3: A starts at 1, and
// two more bad pieces from A take it to 3 and raise the report.
void TzkSession::AddInvalidSourceInfo(const std::string& strFileId, const std::string& strAddress,
                                      bool bNotFound) {
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_invalidSources.find(strFileId);
    if (found == m_invalidSources.end()) {
        InvalidSource source{strAddress, 1, false};
        if (bNotFound) {
            RaiseInvalidSourceReport(strFileId, ",404", strAddress);
            source.bReported = true;
        }
        m_invalidSources[strFileId].push_back(source);
        return;
    }
    for (InvalidSource& source : found->second) {
        if (source.strAddress != strAddress) {
            continue;
        }
        ++source.nErrorCount;
        if (!source.bReported && source.nErrorCount >= Config()->m_nMaxErrorDataToUpIPinfo) {
            RaiseInvalidSourceReport(strFileId, ",InvalideData", strAddress);
            source.bReported = true;
        }
        return;
    }
    found->second.push_back(InvalidSource{strAddress, 0, false});
}

// The caller holds m_lock. Only one report is pending at a time, so a new one overwrites any
// report not yet taken.
void TzkSession::RaiseInvalidSourceReport(const std::string& strFileId, const char* szKind,
                                          const std::string& strAddress) {
    const auto pTorrent = m_pTorrentMng->FindTorrent(strFileId);
    // A torrent gone since the fetch is still named, by its file id.
    const std::string strFileName = pTorrent ? pTorrent->GetFileName() : strFileId;
    m_strReportSource = strFileName + szKind;
    m_strReportAddress = strAddress;
    m_bReportPending = true;
    if (std::string(szKind) == ",404") {
        WriteLog("404 Not Found ,FileName:%s,IP:%s", m_strReportSource.c_str(), strAddress.c_str());
    } else {
        WriteLog("SourceFile is wrong ,FileName:%s,IP:%s", m_strReportSource.c_str(),
                 strAddress.c_str());
    }
}

// Clearing the flag means each report is handed out once.
bool TzkSession::TakeInvalidSourceReport(std::string& strSource, std::string& strAddress) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_bReportPending) {
        return false;
    }
    m_bReportPending = false;
    strSource = m_strReportSource;
    strAddress = m_strReportAddress;
    return true;
}

// The peer network's rates take priority. The HTTP and peer download rates are summed in 64 bits
// and clamped: 3e9 plus 2e9 gives UINT32_MAX. Upload counts the peer channel only.
void TzkSession::GetTransferRates(uint32_t& nDownload, uint32_t& nUpload) const {
    nDownload = 0;
    nUpload = 0;
    if (m_pNetwork != nullptr) {
        m_pNetwork->GetTransferRates(nDownload, nUpload);
        return;
    }
    // Without a peer transport the network peer's own counters tell: peers and HTTP.
    if (const TzkClientNetPeer* pNetPeer = m_pNetPeerView.load()) {
        const TZK::NETWORK::TzkSpeedPlugin& peers =
            pNetPeer->GetSpeedCounter(TZK::NETWORK::MSG_CHANNEL_PEER);
        const TZK::NETWORK::TzkSpeedPlugin& http =
            pNetPeer->GetSpeedCounter(TZK::NETWORK::MSG_CHANNEL_HTTP);
        const uint64_t nSum =
            uint64_t(peers.GetTotalDownloadSpeed()) + http.GetTotalDownloadSpeed();
        nDownload = nSum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(nSum);
        nUpload = peers.GetTotalUploadSpeed();
    }
}

// PingNetWork reads m_pPing without a lock.
void TzkSession::SetNetworkProbe(std::unique_ptr<TZK::NETWORK::TzkPingI> pProbe) {
    m_pPing = std::move(pProbe);
}

// The view is published only after StartServer returns, so if it throws, nothing is stored. The
// pointer in the view stays valid after the move into m_pNetPeer.
void TzkSession::StartNetPeer() {
    std::lock_guard<std::mutex> guard(m_startLock);
    if (m_pNetPeer) {
        return;
    }
    auto pNetPeer = std::make_unique<TzkClientNetPeer>();
    pNetPeer->SetAppFrame(this);
    pNetPeer->StartServer();
    m_pNetPeerView.store(pNetPeer.get());
    m_pNetPeer = std::move(pNetPeer);
}

void TzkSession::StopNetPeer() {
    std::lock_guard<std::mutex> guard(m_startLock);
    if (!m_pNetPeer) {
        return;
    }
    // The workers end before anything their answers reach goes away.
    m_pNetPeer->Stop();
    m_pNetPeerView.store(nullptr);
    m_pNetPeer.reset();
    // Requests of this session must not reach a later one.
    TZK::NETWORK::TzkHttpTaskQueue::Instance()->Clear();
}

// Returns 1 when the configuration file is missing (threads stay off), 0 for a null session or a
// load failure, and 1 otherwise. Any value other than 1 leaves the threads off.
int32_t TzkSession::OnStartThread(void* pSession, int32_t /*nIgnored*/) {
    auto* pThis = static_cast<TzkSession*>(pSession);
    if (pThis == nullptr) {
        return 0;
    }
    const std::string strPath = Config()->GetClientConfigPath();
    std::error_code ec;
    if (!std::filesystem::exists(strPath, ec)) {
        return 1;
    }
    TZK::CORE::TzkConfig config;
    if (!config.Load(strPath)) {
        return 0;
    }
    if (std::atoi(config.Get("IsStartThread").c_str()) == 1) {
        pThis->StartThreads();
    }
    return 1;
}

// Polls the manager every 50 ms; a stop request or a failure state ends the thread before any
// download starts.
int32_t TzkSession::RunThreadProc(void* pSession) {
    auto* pThis = static_cast<TzkSession*>(pSession);
    for (;;) {
        if (IsStopping(pThis->m_pRunThread)) {
            return 0;
        }
        const int32_t nState = pThis->m_pTorrentMng->GetInitState();
        if (nState == MNG_INITIALISED) {
            break;
        }
        if (nState == 2 || nState == MNG_SERVER_CONFIG_FAILED || nState == MNG_INIT_FAILED) {
            return 0;
        }
        std::this_thread::sleep_for(kInitPollInterval);
    }
    // The download starts once, and then Run steps every 5 ms until stopped.
    GuardedStep("TZK::CPEER::TzkSession::Run", [pThis] { pThis->m_pTorrentMng->StartDownload(); });
    while (!IsStopping(pThis->m_pRunThread)) {
        pThis->Run();
        std::this_thread::sleep_for(kRunStepInterval);
    }
    return 0;
}

void TzkSession::Run() {
    GuardedStep("TZK::CPEER::TzkSession::Run", [this] {
        if (!m_pTorrentMng) {
            WriteLog("%s , m_pTorrentMng is null", "TZK::CPEER::TzkSession::Run");
            return;
        }
        // The check thread is woken only when it is asleep and a file is waiting to be checked.
        if (m_pCheckThread->IsSleeping() && m_pDownFileCheck->HasFileToCheck()) {
            m_pCheckThread->WakeUp();
        }
        m_pTorrentMng->Run();
    });
}

int32_t TzkSession::CheckThreadProc(void* pSession) {
    auto* pThis = static_cast<TzkSession*>(pSession);
    while (!IsStopping(pThis->m_pCheckThread)) {
        pThis->Check();
        std::this_thread::sleep_for(kCheckInterval);
    }
    return 0;
}

// A step that did no work, including one that threw, sends the thread to sleep until a wake-up.
void TzkSession::Check() {
    bool bWorked = false;
    GuardedStep("TZK::CPEER::TzkSession::Check", [this, &bWorked] {
        if (!m_pDownFileCheck) {
            WriteLog("%s , m_pDownFileCheck is null", "TZK::CPEER::TzkSession::Check");
            return;
        }
        bWorked = m_pDownFileCheck->Check();
    });
    // Skipping the sleep when a stop is requested lets the loop exit.
    if (!bWorked && !IsStopping(m_pCheckThread)) {
        m_pCheckThread->SleepUntilWoken();
    }
}

int32_t TzkSession::PingThreadProc(void* pSession) {
    auto* pThis = static_cast<TzkSession*>(pSession);
    // The start limit is applied first. The first probe comes only after a full period, since
    // nLastPing starts at the current time.
    pThis->SetUploadLimitSpeed(TzkUploadLimitControl::kStartLimit);
    uint64_t nLastPing = platform::SteadyMilliseconds();
    while (!IsStopping(pThis->m_pPingThread)) {
        if (platform::SteadyMilliseconds() - nLastPing > kPingPeriodMs) {
            GuardedStep("TZK::CPEER::TzkSession::PingNetWork", [pThis] { pThis->PingNetWork(); });
            nLastPing = platform::SteadyMilliseconds();
        } else {
            std::this_thread::sleep_for(kPingIdleInterval);
        }
    }
    return 0;
}

} // namespace CPEER
} // namespace TZK
