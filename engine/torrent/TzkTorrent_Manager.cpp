/*
 * Runs the manager's start-up. A background thread reads the client configuration, loads the
 * server configuration, starts the peer service, settles which file-list version to use and loads
 * its files, then reports the outcome through the init-state callback. Hooks and callbacks are
 * stored under m_hookLock and called outside it. The download folder is guarded by m_folderLock
 * and is accepted only when the disk can hold what is still missing. m_bStopping is set by the
 * destructor and handed to the configuration as its cancel flag; once set, a run stops reporting.
 * File-manager pointers fall back to the process-wide instances when none were set.
 */
#include "torrent/TzkTorrent_Manager.h"

#include "config/TzkClientConfig.h"
#include "config/TzkLoadConfig.h"
#include "core/TzkDisk.h"
#include "core/TzkLog.h"
#include "core/TzkTipsHandler.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

constexpr const char* kConfigThreadName = "TZK::CPEER::P2PDownloadConfig::Run";

TzkLoadConfig* Config() { return TzkLoadConfig::Instance(); }

// The configuration thread's body: one configuration run, every exception caught and logged.
class P2PDownloadConfig : public TZK::CORE::TzkThreadRun {
public:
    // Holds the manager by raw pointer, so the manager must stay alive while the thread runs.
    explicit P2PDownloadConfig(TzkTorrent_Manager* pManager) : m_pManager(pManager) {}

    // Returns 0 whether the run succeeded or not; the outcome reaches the host through the init
    // state.
    int32_t Run() override {
        try {
            m_pManager->DownloadConfig();
        } catch (const std::exception& e) {
            WriteLog("%s error: %s", kConfigThreadName, e.what());
        }
        return 0;
    }

private:
    TzkTorrent_Manager* m_pManager;
};

// Progress of a configuration download; the log keeps where each package ended.
void ReportProgress(void* /*pUser*/, uint64_t nProgress, uint64_t nProgressMax,
                    uint32_t nStatusCode, const char* /*szStatusText*/, const char* szUrl) {
    // Only the end-of-download status is logged. A maximum of 0 counts as 100%, and 512 of 1024
    // bytes gives "50.00%".
    if (nStatusCode != TzkDownloadConfigFile::kStatusEndDownload) {
        return;
    }
    char szProgress[32];
    std::snprintf(szProgress, sizeof(szProgress), "%.2f%%",
                  nProgressMax == 0 ? 100.0
                                    : static_cast<double>(nProgress) * 100.0 /
                                          static_cast<double>(nProgressMax));
    WriteLog("%s , %s , %s", "TZK::CPEER::TzkTorrent_Manager::InitServerConfig",
             szUrl != nullptr ? szUrl : "", szProgress);
}

// The error_code overload keeps a missing or unreadable path from throwing: such a path simply
// counts as no folder, and so does an empty string.
bool IsFolder(const std::string& strFolder) {
    std::error_code error;
    return !strFolder.empty() && std::filesystem::is_directory(strFolder, error);
}

} // namespace

// The free-space probe is stored as a function, and JudgeDiskSpace only calls through it. At
// construction the total is still 0, so the starting folder is refused only when the disk reports
// no free space; in that case the folder is not taken.
TzkTorrent_Manager::TzkTorrent_Manager(const std::string& strDownloadDir)
    : m_freeSpace([](const std::string& strFolder) {
          return TZK::CORE::GetDiskFreeSpaceW(strFolder).nFreeBytes;
      }) {
    std::lock_guard<std::mutex> guard(m_folderLock);
    SetDownloadDirLocked(strDownloadDir);
    m_strInitDownloadDir = m_strDownloadDir;
}

// m_bStopping is set first so that a configuration run still in flight returns without reporting.
// The config's cancel flag is cleared because it points at this member.
TzkTorrent_Manager::~TzkTorrent_Manager() {
    m_bStopping.store(true);
    if (m_pConfigThread) {
        // A prompt still waiting for the user would hold the configuration thread.
        TzkNotifier::StopDialogThread(*m_pConfigThread);
        if (TzkLoadConfig* pConfig = TzkLoadConfig::PeekInstance()) {
            pConfig->SetCancelFlag(nullptr);
        }
    }
    // The creation queue and the table are cleared under the table lock, since other threads read
    // them through it.
    std::lock_guard<std::mutex> guard(m_tableLock);
    m_createQueue.clear();
    m_torrents.clear();
}

void TzkTorrent_Manager::SetInitStateCallback(InitStateCallback pfnCallback, void* pUser) {
    std::lock_guard<std::mutex> guard(m_hookLock);
    m_pfnInitState = pfnCallback;
    m_pInitStateUser = pUser;
}

void TzkTorrent_Manager::SetStartThreadHook(StartThreadHook pfnHook, void* pUser) {
    std::lock_guard<std::mutex> guard(m_hookLock);
    m_pfnStartThread = pfnHook;
    m_pStartThreadUser = pUser;
}

// The state is stored before the event, so the stored value already matches what the callback is
// told.
void TzkTorrent_Manager::SetInitState(int32_t nState) {
    m_nInitState.store(nState);
    SendInitStateEvent(nState);
}

// The callback and its user pointer are copied under the lock and called outside it, so a callback
// may set hooks again without blocking on m_hookLock.
void TzkTorrent_Manager::SendInitStateEvent(int32_t nState) {
    InitStateCallback pfnCallback = nullptr;
    void* pUser = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_hookLock);
        pfnCallback = m_pfnInitState;
        pUser = m_pInitStateUser;
    }
    if (pfnCallback != nullptr) {
        pfnCallback(pUser, nState);
    }
}

void TzkTorrent_Manager::SetFileManagers(TZK::P2P::GP2PFileMng* pFileMng,
                                         TZK::P2P::GP2PDownFileMng* pDownFileMng) {
    m_pFileMng.store(pFileMng);
    m_pDownFileMng.store(pDownFileMng);
}

// Without a set pointer the process-wide instance is taken and cached; a later SetFileManagers
// call still replaces it.
TZK::P2P::GP2PFileMng* TzkTorrent_Manager::FileMng() const {
    TZK::P2P::GP2PFileMng* pFileMng = m_pFileMng.load();
    if (pFileMng == nullptr) {
        pFileMng = TZK::P2P::GP2PFileMng::Instance();
        m_pFileMng.store(pFileMng);
    }
    return pFileMng;
}

TZK::P2P::GP2PDownFileMng* TzkTorrent_Manager::DownFileMng() const {
    TZK::P2P::GP2PDownFileMng* pDownFileMng = m_pDownFileMng.load();
    if (pDownFileMng == nullptr) {
        pDownFileMng = TZK::P2P::GP2PDownFileMng::Instance();
        m_pDownFileMng.store(pDownFileMng);
    }
    return pDownFileMng;
}

// A second call returns at once while the thread object exists.
void TzkTorrent_Manager::StartDownloadConfig() {
    if (m_pConfigThread) {
        return;
    }
    WriteLog("%s , Create add torrent thread.",
             "TZK::CPEER::TzkTorrent_Manager::StartDownloadConfig");
    // The cancel flag is handed over before the thread starts, so every load of the run can see a
    // stop.
    Config()->SetCancelFlag(&m_bStopping);
    m_pConfigThread = std::make_unique<TZK::CORE::TzkThread>(new P2PDownloadConfig(this));
    m_pConfigThread->Start();
}

void TzkTorrent_Manager::DownloadConfig() {
    bool bOk = false;
    try {
        bOk = OnInitConfig();
    } catch (const std::exception& e) {
        // A configuration run that broke off has failed: the host learns it like any failure.
        WriteLog("%s error: %s", kConfigThreadName, e.what());
    }
    // The package folder is removed after every run, even a failed or cancelled one.
    Config()->RemovePackageFolder();
    // Once stopping, the run ends here: no NAT check, hook, state event or prompt follows.
    if (m_bStopping.load()) {
        return;
    }
    if (bOk) {
        // On success the NAT check starts first, then the start-thread hook runs with 0, and only
        // after both is MNG_INITIALISED reported.
        if (m_pNetwork != nullptr) {
            m_pNetwork->StartNatCheck();
        }
        StartThreadHook pfnHook = nullptr;
        void* pUser = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_hookLock);
            pfnHook = m_pfnStartThread;
            pUser = m_pStartThreadUser;
        }
        if (pfnHook != nullptr) {
            pfnHook(pUser, 0);
        }
        SetInitState(MNG_INITIALISED);
        return;
    }
    platform::MessageBoxRequest request;
    request.caption = TZK::CORE::GetTipText("ID_PROMPT", "Tip");
    request.text = TZK::CORE::GetTipText(
        "ID_INITCONFIGFAIL", "Init failed,please retry or ask for help form customer service");
    request.icon = platform::MessageBoxIcon::Warning;
    request.topmost = true;
    // The failed state is sent before the prompt, which may wait for the user.
    SetInitState(MNG_INIT_FAILED);
    platform::ShowMessageBox(request);
}

// The client configuration must load. A failed server load still sends MNG_SERVER_CONFIG_FAILED,
// but a failed peer start or version choice returns false with no state event. Settings are
// applied only after a server load, and files are loaded here only when the version choice asks
// for it.
bool TzkTorrent_Manager::OnInitConfig() {
    static const char* const kName = "TZK::CPEER::TzkTorrent_Manager::OnInitConfig";
    if (!InitClientConfig()) {
        WriteLog("%s ------------初始化客户端配置文件失败-----------------", kName);
        return false;
    }
    const bool bServerOk = InitServerConfig();
    bool bNewVersion = false;
    bool bInitFiles = false;
    std::string strVersion;
    if (bServerOk) {
        if (m_pNetwork != nullptr && !m_pNetwork->StartPeer()) {
            WriteLog("%s Raknet Serve start is failed.", kName);
            return false;
        }
        if (!IsUseNewVersion(bNewVersion, strVersion, bInitFiles)) {
            return false;
        }
    }
    SetInitState(bServerOk ? MNG_SERVER_CONFIG_LOADED : MNG_SERVER_CONFIG_FAILED);
    if (!bServerOk) {
        WriteLog("%s ------------初始化服务器配置文件失败-----------------", kName);
        return false;
    }
    ApplySettings();
    return !bInitFiles || InitTorrentFile(bNewVersion, strVersion);
}

bool TzkTorrent_Manager::InitClientConfig() {
    static const char* const kName = "TZK::CPEER::TzkTorrent_Manager::InitClientConfig";
    TzkLoadConfig* pConfig = Config();
    const std::string strPath = pConfig->GetClientConfigPath();
    TzkClientSettings settings;
    switch (TzkClientConfig::Read(strPath, settings)) {
    case TzkClientConfig::kMissing:
        WriteLog("%s,error=ClientConfig no exist,ConfigAddr=[%s]", kName, strPath.c_str());
        return false;
    case TzkClientConfig::kLoadFailed:
        WriteLog("%s,error=ClientConfig load is failed,ConfigAddr=[%s]", kName, strPath.c_str());
        return false;
    case TzkClientConfig::kOk:
        break;
    }
    // A server URL set before the run wins over the one in the client file.
    if (m_strServerConfigUrl.empty()) {
        m_strServerConfigUrl = settings.m_strServer;
    }
    pConfig->SetClientIP(settings.m_strClientIP);
    pConfig->m_nClientPort = settings.m_nClientPort;
    // The folder from the client file is recorded as the initial folder even when
    // SetDownloadDirLocked refuses it for lack of space.
    if (IsFolder(settings.m_strDownloadDir)) {
        std::lock_guard<std::mutex> guard(m_folderLock);
        m_strInitDownloadDir = settings.m_strDownloadDir;
        SetDownloadDirLocked(settings.m_strDownloadDir);
    }
    return true;
}

// The progress of each package goes to ReportProgress, which logs only finished ones.
bool TzkTorrent_Manager::InitServerConfig() {
    int nError = 100;
    if (!Config()->Load(nError, &ReportProgress, m_strServerConfigUrl)) {
        WriteLog("%s,error=%s,ConfigPath=%s", "TZK::CPEER::TzkTorrent_Manager::InitServerConfig",
                 "load config file failed.", m_strServerConfigUrl.c_str());
        return false;
    }
    return true;
}

// Gathers what is known about the local and server versions and hands ChooseVersion the actions it
// may take. On success the chosen version is stored in the configuration before it is returned.
bool TzkTorrent_Manager::IsUseNewVersion(bool& bNewVersion, std::string& strVersion,
                                         bool& bInitFiles) {
    TzkLoadConfig* pConfig = Config();
    TzkVersionFacts facts;
    facts.bHasDownloadDir = IsFolder(GetDownloadDir());
    facts.strLocal = pConfig->GetVersion();
    facts.strServer = pConfig->GetLatestVersion();
    facts.bLocalKnown = pConfig->m_bVersionKnown;
    facts.bLocalDiffers = pConfig->m_bHasNewVersion;

    TzkVersionActions actions;
    actions.loadLocalFiles = [this](const std::string& strLocal) {
        return InitTorrentFile(false, strLocal);
    };
    // Captures facts by reference, so this action must not be kept past this call.
    actions.loadListSizes = [this, &facts](uint64_t& nOldSize, uint64_t& nNewSize) {
        return LoadListSizes(facts.strLocal, facts.strServer, nOldSize, nNewSize);
    };
    actions.downloadedSize = [this] { return GetDownloadedSize(); };
    actions.ask = [this](TzkVersionPrompt prompt) { return AskVersion(prompt); };

    TzkVersionDecision decision;
    if (!ChooseVersion(facts, actions, decision)) {
        return false;
    }
    pConfig->SetVersion(decision.strVersion);
    bNewVersion = decision.bNewVersion;
    strVersion = decision.strVersion;
    bInitFiles = decision.bInitFiles;
    return true;
}

bool TzkTorrent_Manager::LoadListSizes(const std::string& strLocal, const std::string& strServer,
                                       uint64_t& nOldSize, uint64_t& nNewSize) {
    // The local list is read last: unless the user takes the new version, the download goes on
    // with the local version's mirrors.
    TzkLoadConfig* pConfig = Config();
    if (!pConfig->LoadTorrent(strServer, nullptr, nullptr)) {
        return false;
    }
    // A negative total from the configuration counts as 0.
    nNewSize = static_cast<uint64_t>(std::max<int64_t>(pConfig->m_nTotalSize, 0));
    if (!pConfig->LoadTorrent(strLocal, nullptr, nullptr)) {
        return false;
    }
    nOldSize = static_cast<uint64_t>(std::max<int64_t>(pConfig->m_nTotalSize, 0));
    return true;
}

bool TzkTorrent_Manager::AskVersion(TzkVersionPrompt prompt) {
    platform::MessageBoxRequest request;
    request.topmost = true;
    if (prompt == TzkVersionPrompt::Mismatch) {
        request.caption = TZK::CORE::GetTipText("ID_PROMPT", "Tip");
        request.text = TZK::CORE::GetTipText(
            "ID_FILENOMATCH", "Mismatched version detected! We will remove the previously "
                              "downloaded installation pack and download the latest installation "
                              "pack.");
        request.icon = platform::MessageBoxIcon::Warning;
    } else {
        request.caption = TZK::CORE::GetTipText("ID_PROMPT", "Prompt");
        request.text = TZK::CORE::GetTipText(
            "ID_HASNEWVERSION", "Latest installation pack available! Do you want to discard "
                                "previously downloaded data and download the latest version?");
        request.icon = platform::MessageBoxIcon::Question;
        request.buttons = platform::MessageBoxButtons::YesNo;
        // Nobody to ask: what was downloaded stays.
        request.defaultAnswer = platform::MessageBoxAnswer::No;
    }
    const platform::MessageBoxAnswer answer = platform::ShowMessageBox(request);
    // Any answer other than No counts as yes, and the answer is logged together with the prompt's
    // text.
    const bool bYes = answer != platform::MessageBoxAnswer::No;
    WriteLog("%s , [%s] %s , answer=%s", "TZK::CPEER::TzkTorrent_Manager::IsUseNewVersion",
             request.caption.c_str(), request.text.c_str(), bYes ? "Yes" : "No");
    return bYes;
}

// Only positive values replace the current ones; the hole-punching interval is not touched here.
void TzkTorrent_Manager::ApplySettings() {
    const TzkLoadConfig* pConfig = Config();
    if (pConfig->m_nNatCheckTimeout > 0) {
        m_nNatCheckTimeout.store(static_cast<uint32_t>(pConfig->m_nNatCheckTimeout));
    }
    if (pConfig->m_nNatCheckFailMaxNum > 0) {
        m_nNatCheckFailMaxNum.store(static_cast<uint32_t>(pConfig->m_nNatCheckFailMaxNum));
    }
    if (pConfig->m_nP2pHttpMixedDownMode == 1) {
        // HTTP only: there is no NAT to detect.
        m_nNatCheckState.store(NAT_CHECK_DONE);
        SetNatType(0);
    }
    if (pConfig->m_nUpdatePeerFileInteral > 0) {
        m_nUpdatePeerFileInterval.store(static_cast<uint32_t>(pConfig->m_nUpdatePeerFileInteral));
    }
    if (pConfig->m_nAliveInteral > 0) {
        m_nAliveInterval.store(static_cast<uint32_t>(pConfig->m_nAliveInteral));
    }
    if (pConfig->m_nAliveResInteral > 0) {
        m_nAliveResInterval.store(static_cast<uint32_t>(pConfig->m_nAliveResInteral));
    }
}

std::string TzkTorrent_Manager::GetDownloadDir() const {
    std::lock_guard<std::mutex> guard(m_folderLock);
    return m_strDownloadDir;
}

bool TzkTorrent_Manager::SetDownloadDir(const std::string& strFolder) {
    std::lock_guard<std::mutex> guard(m_folderLock);
    return SetDownloadDirLocked(strFolder);
}

// An empty folder changes nothing and still reports success. Otherwise the space check comes
// first, and only an accepted folder is stored, created on disk and written to the client file.
// The caller must hold m_folderLock.
bool TzkTorrent_Manager::SetDownloadDirLocked(const std::string& strFolder) {
    if (strFolder.empty()) {
        return true;
    }
    if (!JudgeDiskSpace(strFolder)) {
        return false;
    }
    m_strDownloadDir = strFolder;
    TZK::CORE::CreateDirectoryBoost(strFolder);
    ModifyDownloadDirConfig(strFolder);
    return true;
}

bool TzkTorrent_Manager::JudgeDiskSpace(const std::string& strFolder) const {
    if (strFolder.empty()) {
        return true;
    }
    const uint64_t nFree = m_freeSpace(strFolder);
    const uint64_t nTotal = GetTotalSize();
    const uint64_t nOnDisk = GetBytesOnDisk();
    // Bytes already on disk count against the total. Example: a total of 1000 with 300 on disk
    // needs 700; 700 free is refused, while 701 passes.
    const uint64_t nNeeded = nTotal > nOnDisk ? nTotal - nOnDisk : 0;
    if (nNeeded >= nFree) {
        WriteLog("%s DownloadFileSize is exception:NeedSize= %" PRIu64 ",FreeSize=%" PRIu64,
                 "TZK::CPEER::TzkTorrent_Manager::JudgeDiskSpace", nNeeded, nFree);
        return false;
    }
    return true;
}

// Failures are only logged: the new folder stays in use even if the client file was not updated.
void TzkTorrent_Manager::ModifyDownloadDirConfig(const std::string& strFolder) {
    static const char* const kName = "TZK::CPEER::TzkTorrent_Manager::ModifyDownloadDirConfig";
    const std::string strPath = Config()->GetClientConfigPath();
    switch (TzkClientConfig::SetDownloadDir(strPath, strFolder)) {
    case TzkClientConfig::kMissing:
        WriteLog("%s,error=ClientConfig no exist,ConfigAddr=[%s]", kName, strPath.c_str());
        break;
    case TzkClientConfig::kLoadFailed:
        WriteLog("%s,error=ClientConfig load is failed,ConfigAddr=[%s]", kName, strPath.c_str());
        break;
    case TzkClientConfig::kOk:
        break;
    }
}

} // namespace CPEER
} // namespace TZK
