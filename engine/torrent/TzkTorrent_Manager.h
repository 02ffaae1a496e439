#pragma once

#include "core/TzkThread.h"
#include "net/peers/GP2PClientPeerMng.h"
#include "storage/GP2PDownFileMng.h"
#include "storage/GP2PFileMng.h"
#include "torrent/TzkManagerNetwork.h"
#include "torrent/TzkNotifier.h"
#include "torrent/TzkPeerLink.h"
#include "torrent/TzkSpeedMeter.h"
#include "torrent/TzkTorrentMngBase.h"
#include "torrent/TzkTrackerLink.h"
#include "torrent/TzkVersionChoice.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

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

// What the host status poll reads of the torrents, taken in one walk over a copy of the table.
struct TzkTorrentOverview {
    size_t m_nTorrents = 0;
    bool m_bCreationFailed = false; // some torrent in 4, 7, 8, 9 or 10
    bool m_bFailed = false;         // some torrent in 33
    bool m_bAllDownloaded = false;  // at least one torrent, every one in 31 or 32
    bool m_bAllVerified = false;    // at least one torrent, every one in 32
    bool m_bPaused = false;
    uint64_t m_nTotalSize = 0;
    uint64_t m_nDownloadedSize = 0;
    uint32_t m_nDownloadSpeed = 0; // bytes per second over every torrent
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
    // Steady milliseconds.
    using MillisClock = std::function<uint64_t()>;

    explicit TzkTorrent_Manager(const std::string& strDownloadDir);
    // Closes open prompts, stops the configuration thread and deletes every torrent.
    ~TzkTorrent_Manager() override;
    TzkTorrent_Manager(const TzkTorrent_Manager&) = delete;
    TzkTorrent_Manager& operator=(const TzkTorrent_Manager&) = delete;

    void SetInitStateCallback(InitStateCallback pfnCallback, void* pUser);
    void SetStartThreadHook(StartThreadHook pfnHook, void* pUser);
    int32_t GetInitState() const { return m_nInitState.load(); }
    void SetInitState(int32_t nState);
    // Verified pieces of a torrent's file did not reach the disk (run thread): a full disk
    // pauses the download and tells the host (code 10), a read-only folder stops the torrent.
    void OnWriteFailed(TzkTorrent& torrent, int nError, uint64_t nBytes);

    // The peer network (not owned); without one the manager sets up no peers.
    void SetNetwork(TzkManagerNetwork* pNetwork) { m_pNetwork = pNetwork; }
    // The file registries (not owned); the process-wide ones unless set before first use.
    void SetFileManagers(TZK::P2P::GP2PFileMng* pFileMng, TZK::P2P::GP2PDownFileMng* pDownFileMng);
    void SetFreeSpaceProbe(FreeSpaceProbe probe) { m_freeSpace = std::move(probe); }
    // The tracker client (not owned); without one no tracker is ever reached.
    void SetTrackerLink(TzkTrackerLink* pTracker) { m_pTracker.store(pTracker); }
    // The network peer's sending side (not owned); without one nothing is sent to peers.
    void SetPeerLink(TzkPeerLink* pPeerLink) { m_pPeerLink.store(pPeerLink); }
    // The registry of known peers (not owned); the process-wide one unless set before first use.
    void SetPeerMng(TZK::P2P::GP2PClientPeerMng* pPeerMng) { m_pPeerMng.store(pPeerMng); }
    // The clock of the run step and of the torrents; the steady clock unless set before the
    // torrents are made.
    void SetClock(MillisClock clock) { m_clock = std::move(clock); }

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
    // One run step, every 5 ms on the run thread: NAT check, tracker duties, pause, the
    // creation of one queued file and one step of every torrent. May throw nat_check_timeout.
    void Run();

    // Stops fetching at the next run step and tells every peer to stop sending.
    void Pause();
    // Tells every peer to send again; nothing when not paused.
    void Resume();
    // Withdraws every open piece request (pause) and refreshes the speeds.
    void ProcessPauseData();
    // Tells every peer to send again.
    void ProcessResumeData();
    // A peer asked this engine to stop sending: the requests addressed to it are withdrawn.
    void ProcessPauseByOtherPeer(const TZK::CORE::TzkDigest& peerId);
    // A piece that arrived while paused is dropped: its request ends and the bytes counted on
    // its arrival (block mode of its channel) are taken back.
    void DropPausedPiece(const std::string& strFileId, uint32_t nPieceIndex, int32_t nChannel,
                         uint64_t nLength, uint64_t nRequestId = 0);

    // Called on the run thread after a run step applied final-check verdicts, so that the host
    // hears of the new states before its next status poll. Set before the run thread starts.
    void SetCheckedHook(std::function<void()> pfnChecked) { m_pfnChecked = std::move(pfnChecked); }

    // The tracker's answer to this engine's registration, for the torrents waiting for it.
    void OnPeerRegisterResult(bool bResult);
    // Completion of the NAT detection, on the detector's thread (pManager: the manager).
    static void CallBackNatType(void* pManager, uint16_t nNatType);

    // For the host status poll.
    TzkTorrentOverview GetOverview() const;
    bool HasCreationFailedTorrent() const { return GetOverview().m_bCreationFailed; }
    bool HasFailedTorrent() const { return GetOverview().m_bFailed; }
    bool IsAllTorrentsDownloaded() const { return GetOverview().m_bAllDownloaded; }
    uint32_t GetDownloadSpeed() const { return GetOverview().m_nDownloadSpeed; }
    // "FileId(MD5):<id>\n" for every file without mirror URLs.
    std::string GetNoHttpSourceText() const;

    std::string GetDownloadDir() const;
    // Moves the download folder when its disk has the space still needed; an empty folder
    // means no change.
    bool SetDownloadDir(const std::string& strFolder);
    // Whether the disk of the folder has more free space than the download still needs.
    bool JudgeDiskSpace(const std::string& strFolder) const;
    void ModifyDownloadDirConfig(const std::string& strFolder);

    uint16_t GetNatType() const { return m_nNatType.load(); }
    // Stores the detected type, registers with the trackers, and ends the NAT check.
    void SetNatType(uint16_t nNatType);
    int32_t GetNatCheckState() const { return m_nNatCheckState.load(); }
    uint32_t GetNatCheckTimeout() const { return m_nNatCheckTimeout.load(); }
    uint32_t GetNatCheckFailMaxNum() const { return m_nNatCheckFailMaxNum.load(); }

    // Puts a torrent into the table (replacing one with the same file id).
    void AddTorrent(const TorrentPtr& pTorrent);

private:
    // Tells the host of a state (through the initialisation-state callback) without taking it.
    void SendInitStateEvent(int32_t nState);
    bool OnInitConfig();
    bool InitClientConfig();
    bool InitServerConfig();
    bool IsUseNewVersion(bool& bNewVersion, std::string& strVersion, bool& bInitFiles);
    bool AskVersion(TzkVersionPrompt prompt);
    bool LoadListSizes(const std::string& strLocal, const std::string& strServer,
                       uint64_t& nOldSize, uint64_t& nNewSize);
    void ApplySettings();
    bool SetDownloadDirLocked(const std::string& strFolder);

    TZK::P2P::GP2PFileMng* FileMng() const;
    TZK::P2P::GP2PDownFileMng* DownFileMng() const;
    // Gives a torrent its folder and finds what lies there; its state follows the kind.
    void PlaceTorrent(const TorrentPtr& pTorrent, const std::string& strFolder);
    // Puts a torrent at the end of the file-creation queue unless it waits there already.
    void Enqueue(const TorrentPtr& pTorrent);
    TorrentPtr TakeQueued();
    bool OpenFile(const TorrentPtr& pTorrent);
    void FailOpen(const TorrentPtr& pTorrent, int32_t nFailedType, int32_t nResult);
    void RemoveFileObjects(const TzkFileId& key);
    void Relocate(const std::string& strFolder);
    // Gives a new torrent its context and its mirror URLs.
    void SetupTorrent(const TorrentPtr& pTorrent);
    TZK::P2P::GP2PClientPeerMng* PeerMng() const;
    TzkTrackerLink& Tracker();
    uint64_t NowMs() const;

    // Run step duties.
    void CheckNatType(bool bFirst);
    void CheckNatTypeing();
    void MainStep();
    void AliveRequest();
    void AliveResponse();
    void UpdatePeerFile();
    void HolePunchingPass();
    void TorrentPass(bool bActive);
    void RefreshSpeeds(TzkTorrent& torrent, bool bPaused);
    void ClearRequestFilePiece();
    void WithdrawRequests(const std::string& strFileId,
                          const std::vector<TZK::P2P::GP2PPieceRequest>& withdrawn,
                          const TZK::P2P::GP2PDownFile& downFile);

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
    std::atomic<TzkTrackerLink*> m_pTracker{nullptr};
    std::atomic<TzkPeerLink*> m_pPeerLink{nullptr};
    mutable std::atomic<TZK::P2P::GP2PClientPeerMng*> m_pPeerMng{nullptr};
    TzkNoTrackerLink m_noTracker;
    MillisClock m_clock;

    mutable std::mutex m_noHttpLock;
    std::string m_strNoHttpSource;

    // Run thread only.
    uint32_t m_nNatCheckFailures = 0;
    uint64_t m_nNatCheckStartMs = 0;
    uint64_t m_nLastAliveMs = 0;
    uint64_t m_nAliveSentMs = 0;
    bool m_bAlivePending = false;
    uint64_t m_nLastPeerFileUpdateMs = 0;
    uint64_t m_nLastHolePassMs = 0;
    struct SpeedMeters {
        TzkSpeedMeter m_peers;
        TzkSpeedMeter m_http;
    };
    // Looked up for every torrent on every run step: hashed, not ordered.
    std::unordered_map<std::string, SpeedMeters> m_speedMeters;
    // Looked up on first use when not set.
    mutable std::atomic<TZK::P2P::GP2PFileMng*> m_pFileMng{nullptr};
    mutable std::atomic<TZK::P2P::GP2PDownFileMng*> m_pDownFileMng{nullptr};
    FreeSpaceProbe m_freeSpace;
    std::function<void()> m_pfnChecked;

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
