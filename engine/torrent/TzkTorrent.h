#pragma once

#include "config/TzkFileDescription.h"
#include "net/peers/GP2PClientPeerMng.h"
#include "storage/GP2PDownFileMng.h"
#include "storage/GP2PFileMng.h"
#include "torrent/TzkHttpDown.h"
#include "torrent/TzkLocalFile.h"
#include "torrent/TzkPeerLink.h"
#include "torrent/TzkTorrentSettings.h"
#include "torrent/TzkTorrent_Info.h"
#include "torrent/TzkTorrent_Status.h"
#include "torrent/TzkTrackerLink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace TZK {
namespace CPEER {

class TzkTorrent;

// What a torrent works with besides its own file: the file registries, the known peers, the
// tracker client, the network peer, this engine's NAT type, the clock and its settings. The
// manager gives it to every torrent it sets up.
struct TzkTorrentContext {
    using SecondsClock = std::function<uint64_t()>; // steady seconds
    using NatTypeSource = std::function<uint16_t()>;
    // Verified pieces of the torrent's file did not reach the disk (errno nError, nBytes
    // bytes); they are missing again. Called on the run thread.
    using WriteFailedFn = std::function<void(TzkTorrent& torrent, int nError, uint64_t nBytes)>;

    TZK::P2P::GP2PFileMng* m_pFileMng = nullptr;
    TZK::P2P::GP2PDownFileMng* m_pDownFileMng = nullptr;
    TZK::P2P::GP2PClientPeerMng* m_pPeerMng = nullptr;
    TzkTrackerLink* m_pTracker = nullptr; // null: no tracker
    TzkPeerLink* m_pPeerLink = nullptr;   // null: nothing is sent to peers
    NatTypeSource m_natType;              // unset: 0 (unknown)
    WriteFailedFn m_onWriteFailed;        // unset: only the record learns of it
    SecondsClock m_clock;                 // unset: the steady clock
    TzkTorrentSettings m_settings;
};

// One file of the download: its description, where it lies, what was found of it on disk, its
// status, and the state machine that downloads it. The manager's run step calls Status every
// pass; each state's work finds peers through the tracker, asks peers and mirrors for pieces,
// withdraws requests that ran out, and notices when the file is complete.
class TzkTorrent {
public:
    using PeerList = std::vector<TZK::P2P::GP2PClientPeerMng::PeerPtr>;

    TzkTorrent(const TzkFileDescription& file, const std::string& strRelativeDir);
    // A torrent known only by its file id and name (no pieces).
    TzkTorrent(const std::string& strFileId, const std::string& strFileName);
    virtual ~TzkTorrent() = default;
    TzkTorrent(const TzkTorrent&) = delete;
    TzkTorrent& operator=(const TzkTorrent&) = delete;

    // The key of the torrent table: the file's 32-character MD5 text.
    const std::string& GetFileId() const { return m_strFileId; }
    const std::string& GetFileName() const { return GetFileDescription().m_strFileName; }
    const TzkFileDescription& GetFileDescription() const { return m_info.GetFileDescription(); }
    TzkTorrent_Info& GetInfo() { return m_info; }
    const std::string& GetRelativeDir() const { return m_strRelativeDir; }

    // The folder the file lies in; empty until the manager places the file.
    std::string GetFolder() const;
    void SetFolder(const std::string& strFolder);
    // P: the folder joined with the file name.
    std::string GetFinalPath() const;

    TzkFileKind GetFileKind() const { return m_nFileKind.load(); }
    void SetFileKind(TzkFileKind nKind) { m_nFileKind.store(nKind); }
    // Set when the file was found complete on disk, or by the finished step.
    bool IsFinished() const { return m_bFinished.load(); }
    void SetFinished(bool bFinished) { m_bFinished.store(bFinished); }
    // Set by the failure states and by Pause: the manager no longer runs the step.
    bool IsStopped() const { return m_bStopped.load(); }

    TzkTorrent_Status& GetStatus() { return m_status; }
    const TzkTorrent_Status& GetStatus() const { return m_status; }
    TzkHttpDown& GetHttpDown() { return m_httpDown; }

    // Set by the manager when it sets the torrent up.
    void SetContext(const TzkTorrentContext& context);
    // Stores the mirror URLs of the file and takes the first.
    void SetHttpUrlList(const std::vector<std::string>& urls);

    // One step of the state machine.
    void Status();

    // A piece from a peer was stored: the first one starts the peers-from-peers timer.
    void NoteFirstPeerPiece();
    bool HasFirstPeerPiece() const { return m_bFirstPeerPiece.load(); }
    // The tracker's answer to a registration this torrent waits for.
    void SetRegisterResult(bool bResult);

    // Parks the torrent in state 11 and withdraws its requests to peers.
    void Pause();
    // Restores the state saved by Pause.
    void Resume();
    // Starts asking for peers again with a new download record built from the file's map.
    void AnewDown();

    // The final check's verdict, the state it leads to (32 verified, 29 repaired and downloading
    // again, 33 given up). The check thread posts it and the run thread applies it before the
    // torrent's next step, so that the state has one writer: a verdict written straight into
    // the state could be overwritten by a step that had read the state just before.
    void PostCheckVerdict(int32_t nState) { m_nCheckVerdict.store(nState); }
    bool HasCheckVerdict() const { return m_nCheckVerdict.load() != kNoVerdict; }
    // Run thread: applies a posted verdict (to the saved state while the torrent is paused);
    // true when there was one.
    bool ApplyCheckVerdict();

    // Asks a peer for its piece map of this file.
    void PeerFileRequest(const TZK::P2P::GP2PClientPeerMng::PeerPtr& pPeer);

private:
    // Tracker phase.
    void ConnTracker_Normal();
    void Connecting();
    void RequestPeers(bool bIntervalTest);
    void WaitForPeers();
    void RequestPeerListFailed();
    void RegisterPeerInfo();
    void RegisterPeerInfoing();
    void RegisterPeerInfoFailed();
    void PeerHoles();
    bool CheckTrackerConnection(bool bReconnect);
    void ReconnectTracker();

    // Download phase.
    void DownloadStep();
    void HttpDownload();
    void Downloaded();
    void FinishedStep();
    PeerList GetFilePeers() const;
    void ReqPeerFileInfo(const PeerList& peers);
    void ReqPeerFileInfoIng(const PeerList& peers);
    void Download(const PeerList& peers);
    void AdaptRequestTimeouts(TZK::P2P::GP2PDownFile& downFile, uint32_t nProgress);
    // Pieces the file could not write are missing again in the record, and counted no more.
    void ReleaseLostPieces(TZK::P2P::GP2PFile& file, TZK::P2P::GP2PDownFile& downFile);
    void WithdrawTimedOut(TZK::P2P::GP2PDownFile& downFile);
    void RequestFromPeers(TZK::P2P::GP2PDownFile& downFile);
    void P2PDownload(int32_t nPieceIndex, const TZK::CORE::TzkDigest& peerId,
                     TZK::P2P::GP2PDownFile& downFile);
    void RequestFromHttp(TZK::P2P::GP2PDownFile& downFile);
    // False when the request could not be queued (its piece is free again).
    bool SendHttpRequest(const TZK::P2P::GP2PSelection& selection,
                         TZK::P2P::GP2PDownFile& downFile);
    bool IsValidUrl();
    void RequestPeersToPeer(const PeerList& peers);
    void ClearPeerPieceReqByFileID();

    // The file's download record, or null with the log line of the asking step.
    TZK::P2P::GP2PDownFileMng::DownFilePtr FindDownFile(const char* szStep) const;
    TZK::P2P::GP2PFileMng::FilePtr FindFile() const;
    // The source a withdrawn request was addressed to; false when it is no longer known.
    bool SourceOf(const TZK::CORE::TzkDigest& peerId, const TZK::P2P::GP2PDownFile& downFile,
                  TZK::NETWORK::TzkNetAddress& address) const;
    TzkTrackerLink& Tracker() const;
    uint16_t NatType() const;
    uint64_t Now() const;
    bool Elapsed(uint64_t nStamp, uint64_t nSeconds) const { return Now() - nStamp > nSeconds; }
    // 31 and 32 are left alone by the tracker phase.
    void SetStateUnlessDone(int32_t nState);
    void LogStop(const char* szReason);

    TzkTorrent_Info m_info;
    const std::string m_strFileId;
    const std::string m_strRelativeDir;

    mutable std::mutex m_folderLock;
    std::string m_strFolder;
    std::atomic<TzkFileKind> m_nFileKind{FILE_KIND_NONE};

    TzkTorrent_Status m_status;
    TzkHttpDown m_httpDown;
    TzkTorrentContext m_context;
    mutable TzkNoTrackerLink m_noTracker; // stands in while no tracker client is set

    static constexpr int32_t kNoVerdict = -1;

    std::mutex m_lock; // Download, Pause, Resume and applying a check verdict
    std::atomic<int32_t> m_nSavedState{-1};
    std::atomic<int32_t> m_nCheckVerdict{kNoVerdict};
    std::atomic<bool> m_bFirstPeerPiece{false};
    std::atomic<bool> m_bStopped{false};
    std::atomic<bool> m_bFinished{false};
    std::atomic<bool> m_bRegisterResult{false};
    std::atomic<bool> m_bInvalidUrlLogged{false};

    uint32_t m_nRegisterFailures = 0;
    uint32_t m_nPeerRequestFailures = 0;
    uint32_t m_nPieceMapPasses = 0;
    int32_t m_nTimeoutTier = 0; // 0 below 97 %, 97 or 99 once the record's timeouts adapted

    uint64_t m_nConnectTime = 0;
    uint64_t m_nLastPeerRequest = 0;
    uint64_t m_nLastPieceMapPass = 0;
    uint64_t m_nLastRegister = 0;
    std::atomic<uint64_t> m_nLastPeersToPeer{0};
};

} // namespace CPEER
} // namespace TZK
