#pragma once

#include "core/TzkThread.h"
#include "torrent/TzkTorrentMngBase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace TZK {
namespace CPEER {

// Initialisation states of the manager; the host sees them as status events.
enum TzkManagerInitState : int32_t {
    MNG_INIT_BUILT = 0,
    MNG_SERVER_CONFIG_LOADED = 3,
    MNG_SERVER_CONFIG_FAILED = 4,
    MNG_INITIALISED = 5,
    MNG_INIT_FAILED = 6,
    MNG_NO_DISK_SPACE = 7,
};

// Owns every torrent of the download and what they share: the download folder, the sizes and
// counters, and the decision about the version. It initialises on its own configuration thread
// and is driven by the session's run thread afterwards.
class TzkTorrent_Manager : public TzkTorrentMngBase {
public:
    // Called on the thread that changes the state, after the change.
    using InitStateCallback = void (*)(void* pUser, int32_t nState);
    // Called once initialisation has completed, before the state becomes 5.
    using StartThreadHook = int32_t (*)(void* pUser, int32_t nIgnored);

    explicit TzkTorrent_Manager(const std::string& strDownloadDir);
    ~TzkTorrent_Manager() override;
    TzkTorrent_Manager(const TzkTorrent_Manager&) = delete;
    TzkTorrent_Manager& operator=(const TzkTorrent_Manager&) = delete;

    void SetInitStateCallback(InitStateCallback pfnCallback, void* pUser);
    void SetStartThreadHook(StartThreadHook pfnHook, void* pUser);
    int32_t GetInitState() const { return m_nInitState.load(); }
    void SetInitState(int32_t nState);

    // Starts the configuration thread once.
    void StartDownloadConfig();
    // The configuration thread's work: configuration, version decision, torrents.
    void DownloadConfig();

    // Start step, run once by the run thread after initialisation.
    void StartDownload();
    // One run step, every 5 ms on the run thread.
    void Run();

    // Stops fetching at the next run step and tells every peer to stop sending.
    void Pause();
    // Tells every peer to send again; nothing when not paused.
    void Resume();

    std::string GetDownloadDir() const;
    // Moves the download folder when its disk has the space still needed; an empty folder
    // means no change.
    bool SetDownloadDir(const std::string& strFolder);
    bool JudgeDiskSpace(const std::string& strFolder) const;
    void ModifyDownloadDirConfig(const std::string& strFolder);

    uint16_t GetNatType() const { return m_nNatType.load(); }

    // Puts a torrent into the table (replacing one with the same file id).
    void AddTorrent(const TorrentPtr& pTorrent);

private:
    bool OnInitConfig();
    bool InitClientConfig();
    bool SetDownloadDirLocked(const std::string& strFolder);

    std::string m_strServerConfigUrl; // "Server" of the client configuration

    mutable std::mutex m_folderLock; // the current and initial download folders
    std::string m_strDownloadDir;
    std::string m_strInitDownloadDir;

    std::mutex m_hookLock;
    InitStateCallback m_pfnInitState = nullptr;
    void* m_pInitStateUser = nullptr;
    StartThreadHook m_pfnStartThread = nullptr;
    void* m_pStartThreadUser = nullptr;

    std::atomic<int32_t> m_nInitState{MNG_INIT_BUILT};
    std::atomic<uint16_t> m_nNatType{0};
    std::unique_ptr<TZK::CORE::TzkThread> m_pConfigThread;
};

} // namespace CPEER
} // namespace TZK
