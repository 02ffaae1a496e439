#pragma once

#include "core/TzkThread.h"
#include "http/TzkPingI.h"
#include "session/TzkSessionNetwork.h"
#include "session/TzkUploadLimitControl.h"
#include "torrent/TzkCheck.h"
#include "torrent/TzkTorrent_Manager.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace TZK {
namespace CPEER {

// The root object of a running engine: owns the torrent manager, the file check and the network
// probe, runs the run, check and ping threads, adapts the upload limit to the network, and
// collects bad download sources for the host.
class TzkSession {
public:
    TzkSession(const std::string& strClientConfigPath, const std::string& strDownloadDir,
               const std::string& strLocalVersion);
    ~TzkSession();
    TzkSession(const TzkSession&) = delete;
    TzkSession& operator=(const TzkSession&) = delete;

    // Starts the run, check and ping threads; one already running is left alone.
    void StartThreads();

    // The host status code of the 200 ms poll.
    int32_t GetInitFlag() const;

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

    // Current download and upload rates of the network, 0 without it.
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

private:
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

    std::unique_ptr<TzkTorrent_Manager> m_pTorrentMng;
    std::unique_ptr<TzkCheck> m_pDownFileCheck;
    std::unique_ptr<TZK::NETWORK::TzkPingI> m_pPing;
    TzkSessionNetwork* m_pNetwork = nullptr;

    // Declared last: destroyed (stopped and joined) first, before anything their bodies use.
    std::unique_ptr<TZK::CORE::TzkThread> m_pRunThread;
    std::unique_ptr<TZK::CORE::TzkThread> m_pCheckThread;
    std::unique_ptr<TZK::CORE::TzkThread> m_pPingThread;
};

} // namespace CPEER
} // namespace TZK
