#include "torrent/TzkTorrent_Manager.h"

#include "config/TzkClientConfig.h"
#include "config/TzkLoadConfig.h"
#include "core/TzkDisk.h"
#include "core/TzkExceptions.h"
#include "core/TzkLog.h"
#include "core/TzkTipsHandler.h"
#include "platform/MessageBox.h"

#include <cinttypes>
#include <filesystem>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

// The configuration thread's body: one configuration run, every exception caught and logged.
class P2PDownloadConfig : public TZK::CORE::TzkThreadRun {
public:
    explicit P2PDownloadConfig(TzkTorrent_Manager* pManager) : m_pManager(pManager) {}

    int32_t Run() override {
        try {
            m_pManager->DownloadConfig();
        } catch (const std::exception& e) {
            WriteLog("%s error: %s", "TZK::CPEER::P2PDownloadConfig::Run", e.what());
        }
        return 0;
    }

private:
    TzkTorrent_Manager* m_pManager;
};

} // namespace

TzkTorrent_Manager::TzkTorrent_Manager(const std::string& strDownloadDir) {
    std::lock_guard<std::mutex> guard(m_folderLock);
    SetDownloadDirLocked(strDownloadDir);
    m_strInitDownloadDir = m_strDownloadDir;
}

TzkTorrent_Manager::~TzkTorrent_Manager() {
    if (m_pConfigThread) {
        // A prompt still waiting for the user would hold the configuration thread.
        platform::CancelMessageBoxes();
        m_pConfigThread->Stop();
    }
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

void TzkTorrent_Manager::SetInitState(int32_t nState) {
    m_nInitState.store(nState);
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

void TzkTorrent_Manager::StartDownloadConfig() {
    if (m_pConfigThread) {
        return;
    }
    WriteLog("%s , Create add torrent thread.", "TZK::CPEER::TzkTorrent_Manager::StartDownloadConfig");
    m_pConfigThread = std::make_unique<TZK::CORE::TzkThread>(new P2PDownloadConfig(this));
    m_pConfigThread->Start();
}

void TzkTorrent_Manager::DownloadConfig() {
    if (OnInitConfig()) {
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
    SetInitState(MNG_INIT_FAILED);
    platform::ShowMessageBox(request);
}

bool TzkTorrent_Manager::OnInitConfig() {
    if (!InitClientConfig()) {
        WriteLog("%s ------------初始化客户端配置文件失败-----------------",
                 "TZK::CPEER::TzkTorrent_Manager::OnInitConfig");
        return false;
    }
    return true;
}

bool TzkTorrent_Manager::InitClientConfig() {
    static const char* const kName = "TZK::CPEER::TzkTorrent_Manager::InitClientConfig";
    TzkLoadConfig* pConfig = TzkLoadConfig::Instance();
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
    if (m_strServerConfigUrl.empty()) {
        m_strServerConfigUrl = settings.m_strServer;
    }
    pConfig->SetClientIP(settings.m_strClientIP);
    pConfig->m_nClientPort = settings.m_nClientPort;
    std::error_code ec;
    if (!settings.m_strDownloadDir.empty() &&
        std::filesystem::is_directory(settings.m_strDownloadDir, ec)) {
        std::lock_guard<std::mutex> guard(m_folderLock);
        m_strInitDownloadDir = settings.m_strDownloadDir;
        SetDownloadDirLocked(settings.m_strDownloadDir);
    }
    return true;
}

void TzkTorrent_Manager::StartDownload() {
    if (!JudgeDiskSpace(GetDownloadDir())) {
        SetInitState(MNG_NO_DISK_SPACE);
    }
}

void TzkTorrent_Manager::Run() {}

void TzkTorrent_Manager::Pause() {
    m_bPaused.store(true);
    m_bPauseSent.store(false);
}

void TzkTorrent_Manager::Resume() {
    m_bPaused.store(false);
}

std::string TzkTorrent_Manager::GetDownloadDir() const {
    std::lock_guard<std::mutex> guard(m_folderLock);
    return m_strDownloadDir;
}

bool TzkTorrent_Manager::SetDownloadDir(const std::string& strFolder) {
    std::lock_guard<std::mutex> guard(m_folderLock);
    return SetDownloadDirLocked(strFolder);
}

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
    const TZK::CORE::TzkDiskSpaceInfo info = TZK::CORE::GetDiskFreeSpaceW(strFolder);
    const uint64_t nTotal = GetTotalSize();
    const uint64_t nOnDisk = m_nBytesOnDisk.load();
    const uint64_t nNeeded = nTotal > nOnDisk ? nTotal - nOnDisk : 0;
    if (nNeeded >= info.nFreeBytes) {
        WriteLog("%s DownloadFileSize is exception:NeedSize= %" PRIu64 ",FreeSize=%" PRIu64,
                 "TZK::CPEER::TzkTorrent_Manager::JudgeDiskSpace", nNeeded, info.nFreeBytes);
        return false;
    }
    return true;
}

void TzkTorrent_Manager::ModifyDownloadDirConfig(const std::string& strFolder) {
    static const char* const kName = "TZK::CPEER::TzkTorrent_Manager::ModifyDownloadDirConfig";
    const std::string strPath = TzkLoadConfig::Instance()->GetClientConfigPath();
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

void TzkTorrent_Manager::AddTorrent(const TorrentPtr& pTorrent) {
    std::lock_guard<std::mutex> guard(m_tableLock);
    m_torrents[pTorrent->GetFileId()] = pTorrent;
}

} // namespace CPEER
} // namespace TZK
