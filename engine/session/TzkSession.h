#pragma once

#include "core/TzkThread.h"
#include "http/TzkPingI.h"
#include "net/messages/TzkNetMsgBase.h"
#include "net/messages/TzkPeerPieceResponseMsg.h"
#include "net/peers/GP2PClientPeer.h"
#include "net/tracker/TzkClientNetPeer.h"
#include "net/transport/TzkNetAppFrame.h"
#include "session/TzkSessionNetwork.h"
#include "session/TzkUploadLimitControl.h"
#include "storage/GP2PDownFile.h"
#include "storage/GP2PFile.h"
#include "torrent/TzkCheck.h"
#include "torrent/TzkTorrent.h"
#include "torrent/TzkTorrent_Manager.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace TZK {
namespace CPEER {

// The root object of a running engine: owns the torrent manager, the file check and the network
// probe, runs the run, check and ping threads, adapts the upload limit to the network, and
// collects bad download sources for the host. It is also the application frame of the network
// peer: the answers of peers and HTTP download workers reach its handlers (TzkSessionPieces.cpp).
class TzkSession : public TZK::NETWORK::TzkNetAppFrame {
public:
    TzkSession(const std::string& strClientConfigPath, const std::string& strDownloadDir,
               const std::string& strLocalVersion);
    ~TzkSession() override;
    TzkSession(const TzkSession&) = delete;
    TzkSession& operator=(const TzkSession&) = delete;

    // Starts the network peer (and with it the HTTP download workers), then the run, check and
    // ping threads; what runs already is left alone.
    void StartThreads();

    // The host status code of the 200 ms poll.
    int32_t GetInitFlag() const;
    // Called on the run thread once final-check results took effect, when the status code may
    // have changed. Set before the threads start.
    void SetCheckedHook(std::function<void()> pfnChecked);

    // Tells every tracker that this client leaves.
    void OnClientLogout();

    // Hands an upload limit (bytes per second, 0 = unlimited) to the network.
    void SetUploadLimitSpeed(uint32_t nLimit);
    // One step of the ping control: probes the configured hosts and adapts the upload limit.
    void PingNetWork();

    // Counts a bad HTTP source of a file (404 when bNotFound, else a piece that failed its
    // check) and raises a report for the host when the source crosses its limit.
    void AddInvalidSourceInfo(const std::string& strFileId, const std::string& strAddress,
                              bool bNotFound);
    // Takes the pending report, if any, and clears it.
    bool TakeInvalidSourceReport(std::string& strSource, std::string& strAddress);

    // Current download and upload rates of the network (peers and HTTP), 0 without it.
    void GetTransferRates(uint32_t& nDownload, uint32_t& nUpload) const;

    TzkTorrent_Manager* GetTorrentManager() const { return m_pTorrentMng.get(); }
    uint32_t GetUploadLimitSpeed() const { return m_nUploadLimitSpeed.load(); }
    const TzkUploadLimitControl& GetUploadLimitControl() const { return m_uploadControl; }

    // The peer network (not owned) and the probe; tests give their own.
    void SetNetwork(TzkSessionNetwork* pNetwork) { m_pNetwork = pNetwork; }
    void SetNetworkProbe(std::unique_ptr<TZK::NETWORK::TzkPingI> pProbe);

    // The manager's start-thread hook: starts the threads when the client configuration
    // says "IsStartThread" = 1.
    static int32_t OnStartThread(void* pSession, int32_t nIgnored);

    // The network peer once work has started, else null.
    TzkClientNetPeer* GetNetPeer() const { return m_pNetPeerView.load(); }
    // Answers from a torrent's current URL that failed since its last good piece.
    int32_t GetUrlErrorCount(const std::string& strUrl) const;

protected:
    bool Dispatch(TZK::NETWORK::TzkNetMsgBase* pMsg, TZK::NETWORK::TzkNetPeer* pPeer) override;
    void _M_PrepareMsgMap() override; // NOLINT(bugprone-reserved-identifier)

private:
    using MsgHandler = void (TzkSession::*)(TZK::NETWORK::TzkNetMsgBase*,
                                            TZK::NETWORK::TzkNetPeer*);
    using TorrentPtr = TzkTorrentMngBase::TorrentPtr;

    // Piece answers, from peers (channel 0) and from HTTP download workers (channel 1).
    void OnResponse_RequestPieceInfoToPeer(TZK::NETWORK::TzkNetMsgBase* pMsg,
                                           TZK::NETWORK::TzkNetPeer* pPeer);
    void OnResponse_PeerRequestFilePiece(const TorrentPtr& pTorrent,
                                         TZK::P2P::TzkPeerPieceResponseMsg& response,
                                         const TZK::P2P::GP2PClientPeer& clientPeer,
                                         TZK::P2P::GP2PDownFile& downFile, TZK::P2P::GP2PFile& file,
                                         TZK::NETWORK::TzkNetPeer* pPeer);
    // Block answers: their bytes count as received on arrival.
    void OnResponse_SmallBlock(TZK::NETWORK::TzkNetMsgBase* pMsg, TZK::NETWORK::TzkNetPeer* pPeer);
    // A rejected piece whose blocks were counted on arrival is taken back.
    void ReduceDownfailedPieceSize(uint32_t nChannel, uint64_t nLength);
    // An answer from the torrent's current URL failed (bad data, or no data): counts it against
    // the URL and moves the torrent to its next URL at the limit, or at once with bDropNow.
    void CountUrlError(TzkTorrent& torrent, const std::string& strUrl, bool bDropNow);
    void ClearUrlErrors(const std::string& strUrl);
    void StartNetPeer();
    void StopNetPeer();

    struct InvalidSource {
        std::string strAddress;
        int32_t nErrorCount = 0;
        bool bReported = false;
    };

    static int32_t RunThreadProc(void* pSession);
    static int32_t CheckThreadProc(void* pSession);
    static int32_t PingThreadProc(void* pSession);
    void Run();
    void Check();
    bool IsSuperNode(const std::string& strTrackerAddress) const;
    void RaiseInvalidSourceReport(const std::string& strFileId, const char* szKind,
                                  const std::string& strAddress);

    std::atomic<uint32_t> m_nUploadLimitSpeed{0};
    TzkUploadLimitControl m_uploadControl;

    mutable std::mutex m_lock; // the invalid-source table and report
    bool m_bReportPending = false;
    std::string m_strReportSource;
    std::string m_strReportAddress;
    std::map<std::string, std::list<InvalidSource>> m_invalidSources;

    std::map<uint16_t, MsgHandler> m_msgMap; // filled once, before the first lookup
    mutable std::mutex m_urlLock;
    std::map<std::string, int32_t> m_urlErrors;

    std::unique_ptr<TzkTorrent_Manager> m_pTorrentMng;
    std::unique_ptr<TzkCheck> m_pDownFileCheck;
    std::unique_ptr<TZK::NETWORK::TzkPingI> m_pPing;
    TzkSessionNetwork* m_pNetwork = nullptr;

    std::mutex m_startLock; // starting and stopping the network peer
    std::unique_ptr<TzkClientNetPeer> m_pNetPeer;
    std::atomic<TzkClientNetPeer*> m_pNetPeerView{nullptr}; // for the check thread's drops

    // Declared last: destroyed (stopped and joined) first, before anything their bodies use.
    std::unique_ptr<TZK::CORE::TzkThread> m_pRunThread;
    std::unique_ptr<TZK::CORE::TzkThread> m_pCheckThread;
    std::unique_ptr<TZK::CORE::TzkThread> m_pPingThread;
};

} // namespace CPEER
} // namespace TZK
