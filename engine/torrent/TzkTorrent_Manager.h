#pragma once

#include "core/TzkThread.h"
#include "storage/GP2PDownFileMng.h"
#include "storage/GP2PFileMng.h"
#include "torrent/TzkManagerNetwork.h"
#include "torrent/TzkNotifier.h"
#include "torrent/TzkTorrentMngBase.h"
#include "torrent/TzkVersionChoice.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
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

// States of the NAT check of the run step.
enum TzkNatCheckState : int32_t {
    NAT_CHECK_NOT_STARTED = 0,
    NAT_CHECK_RUNNING = 1,
    NAT_CHECK_FAILED = 2,
    NAT_CHECK_DONE = 4,
};

// Owns every torrent of the download and what they share: the download folder, the sizes and
// counters, and the decision about the version. It initialises on its own configuration thread
// (configuration, version, torrents, files found on disk) and is driven by the session's run
// thread afterwards (disk check, relocation, creation of new files one per run step).
class TzkTorrent_Manager : public TzkTorrentMngBase {
public:
    // Called on the thread that changes the state, after the change.
    using InitStateCallback = void (*)(void* pUser, int32_t nState);
    // Called once initialisation has completed, before the state becomes 5.
    using StartThreadHook = int32_t (*)(void* pUser, int32_t nIgnored);
    // Free bytes for this user on the disk of a folder.
    using FreeSpaceProbe = std::function<uint64_t(const std::string& strFolder)>;

    explicit TzkTorrent_Manager(const std::string& strDownloadDir);
    // Closes open prompts, stops the configuration thread and deletes every torrent.
    ~TzkTorrent_Manager() override;
    TzkTorrent_Manager(const TzkTorrent_Manager&) = delete;
    TzkTorrent_Manager& operator=(const TzkTorrent_Manager&) = delete;

    void SetInitStateCallback(InitStateCallback pfnCallback, void* pUser);
    void SetStartThreadHook(StartThreadHook pfnHook, void* pUser);
    int32_t GetInitState() const { return m_nInitState.load(); }
    void SetInitState(int32_t nState);

    // The peer network (not owned); without one the manager sets up no peers.
    void SetNetwork(TzkManagerNetwork* pNetwork) { m_pNetwork = pNetwork; }
    // The file registries (not owned); the process-wide ones unless set before first use.
    void SetFileManagers(TZK::P2P::GP2PFileMng* pFileMng, TZK::P2P::GP2PDownFileMng* pDownFileMng);
    void SetFreeSpaceProbe(FreeSpaceProbe probe) { m_freeSpace = std::move(probe); }

    // Starts the configuration thread once.
    void StartDownloadConfig();
    // The configuration thread's work: configuration, version decision, torrents.
    void DownloadConfig();

    // Loads the file list of a version and makes its torrents; with bReset the files of the
    // list already in the download folder are deleted first.
    bool InitTorrentFile(bool bReset, const std::string& strVersion);
    // Makes the torrent of one file (or returns the one with the same file id): a file found
    // on disk is opened at once, a new one is queued for the run step. Null when the file id is
    // unusable.
    TorrentPtr LoadTorrent(const TzkFileDescription& file, const std::string& strRelativeDir);
    // Opens or creates the data file of a torrent and its download record; a failure leaves the
    // torrent in a failure state. A damaged or foreign side file makes the file new (RepeatDown).
    bool CreateDownFile(const TorrentPtr& pTorrent);
    // Tells the user that a file is damaged (without waiting), deletes its torrent and files and
    // creates it anew.
    bool RepeatDown(const TorrentPtr& pTorrent);
    // Deletes P, P.zk, P.zk.unfinish and P.zk.info of a file, each if present.
    static void DeleteFiles(const std::string& strFolder, const std::string& strFileName);
    // Removes a torrent with its data file and download record; throws delete_torrent_failed.
    void DeleteTorrent(const std::string& strFileId);
    // Unless the torrent failed, it waits to start or is done when its file was complete.
    void SetTorrentStatus(const TorrentPtr& pTorrent);
    size_t GetCreateQueueSize() const;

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
    // Whether the disk of the folder has more free space than the download still needs.
    bool JudgeDiskSpace(const std::string& strFolder) const;
    void ModifyDownloadDirConfig(const std::string& strFolder);

    uint16_t GetNatType() const { return m_nNatType.load(); }
    void SetNatType(uint16_t nNatType);
    int32_t GetNatCheckState() const { return m_nNatCheckState.load(); }
    uint32_t GetNatCheckTimeout() const { return m_nNatCheckTimeout.load(); }
    uint32_t GetNatCheckFailMaxNum() const { return m_nNatCheckFailMaxNum.load(); }

    // Puts a torrent into the table (replacing one with the same file id).
    void AddTorrent(const TorrentPtr& pTorrent);

private:
    bool OnInitConfig();
    bool InitClientConfig();
    bool InitServerConfig();
    bool IsUseNewVersion(bool& bNewVersion, std::string& strVersion, bool& bInitFiles);
    bool AskVersion(TzkVersionPrompt prompt);
    bool LoadListSizes(const std::string& strLocal, const std::string& strServer,
                       uint64_t& nOldSize, uint64_t& nNewSize);
    void ApplySettings();
    bool SetDownloadDirLocked(const std::string& strFolder);

    TZK::P2P::GP2PFileMng* FileMng();
    TZK::P2P::GP2PDownFileMng* DownFileMng();
    // Gives a torrent its folder and finds what lies there; its state follows the kind.
    void PlaceTorrent(const TorrentPtr& pTorrent, const std::string& strFolder);
    // Puts a torrent at the end of the file-creation queue unless it waits there already.
    void Enqueue(const TorrentPtr& pTorrent);
    TorrentPtr TakeQueued();
    bool OpenFile(const TorrentPtr& pTorrent);
    void FailOpen(const TorrentPtr& pTorrent, int32_t nFailedType, int32_t nResult);
    void RemoveFileObjects(const TzkFileId& key);
    void Relocate(const std::string& strFolder);

    std::string m_strServerConfigUrl; // "Server" of the client configuration

    mutable std::mutex m_folderLock; // the current and initial download folders
    std::string m_strDownloadDir;
    std::string m_strInitDownloadDir;

    std::mutex m_hookLock;
    InitStateCallback m_pfnInitState = nullptr;
    void* m_pInitStateUser = nullptr;
    StartThreadHook m_pfnStartThread = nullptr;
    void* m_pStartThreadUser = nullptr;

    std::deque<TorrentPtr> m_createQueue; // under the table lock

    TzkManagerNetwork* m_pNetwork = nullptr;
    std::atomic<TZK::P2P::GP2PFileMng*> m_pFileMng{nullptr};
    std::atomic<TZK::P2P::GP2PDownFileMng*> m_pDownFileMng{nullptr};
    FreeSpaceProbe m_freeSpace;

    std::atomic<int32_t> m_nInitState{MNG_INIT_BUILT};
    std::atomic<uint16_t> m_nNatType{0};
    std::atomic<int32_t> m_nNatCheckState{NAT_CHECK_NOT_STARTED};
    std::atomic<uint32_t> m_nNatCheckTimeout{5};
    std::atomic<uint32_t> m_nNatCheckFailMaxNum{3};

    std::atomic<bool> m_bStopping{false}; // ends a configuration download at destruction
    TzkNotifier m_notifier;
    std::unique_ptr<TZK::CORE::TzkThread> m_pConfigThread;
};

} // namespace CPEER
} // namespace TZK
