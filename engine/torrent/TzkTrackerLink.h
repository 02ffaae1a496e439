#pragma once

#include "config/TzkFileId.h"
#include "config/TzkServerAddress.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TZK {
namespace CPEER {

// Connection state of a tracker connection once it is connected and registered.
constexpr uint16_t TRACKER_CONN_REGISTERED = 4;

// What the torrents and the manager's run step ask of the tracker client: reaching a tracker,
// asking it for peers, registering files, the alive exchange, and starting the NAT detection
// that needs the NAT-check servers. The manager holds one for all its torrents.
class TzkTrackerLink {
public:
    virtual ~TzkTrackerLink() = default;

    // The connection state of the current tracker; false when no connection exists for it.
    virtual bool GetCurrentConnState(uint16_t& nState) const = 0;
    // Address text of the current tracker, empty without one.
    virtual std::string GetCurrentTrackerAddress() const = 0;
    // Reconnects to the current tracker.
    virtual void ConnectRetry(uint32_t nTimeoutSeconds) = 0;
    // Chooses a tracker and starts connecting to it. Throws tracker_address_null when no tracker
    // is left to choose, tracker_conn_failed when the attempt cannot start.
    virtual void Connect(uint32_t nTimeoutSeconds) = 0;
    // The next Connect may choose another tracker than the current one.
    virtual void ClearFixedTracker() = 0;
    // A torrent gave up reaching a tracker.
    virtual void CountConnectFailure() = 0;
    // Every tracker of the list was tried at least once.
    virtual bool HasTriedAllTrackers() const = 0;
    // Asks the current tracker for peers of a file and counts the tracker's use.
    virtual void SendPeersRequest(const TzkFileId& fileKey, uint16_t nCount, uint16_t nNatType) = 0;
    // Registers the files this engine holds pieces of with the current tracker, unless that
    // tracker already knows as many; true when a registration was sent.
    virtual bool RegisterPeerFiles(const std::vector<TzkFileId>& files, uint16_t nNatType) = 0;

    // Starts the NAT detection against two NAT-check servers; false when this machine's
    // addresses are unknown. The result comes back through TzkTorrent_Manager::CallBackNatType.
    virtual bool StartNatDetection(const TzkServerAddress& first,
                                   const TzkServerAddress& second) = 0;
    // Registers this engine with every configured tracker, connecting where needed.
    virtual void RegisterToAllTracker() = 0;
    // Sends an alive request to every registered tracker; true when at least one was sent.
    virtual bool SendAlive() = 0;
    // Counts a missed alive response for every registered tracker that did not answer.
    virtual void CheckAliveResponses() = 0;
    // Sends the peer update with the traffic totals to every registered tracker.
    virtual void UpdatePeerFile(uint64_t nUploaded, uint64_t nReceived) = 0;
};

// The tracker client of an engine without trackers: no tracker can be chosen, so torrents
// download from mirrors (and from peers that find this engine) without one.
class TzkNoTrackerLink : public TzkTrackerLink {
public:
    bool GetCurrentConnState(uint16_t& /*nState*/) const override { return false; }
    std::string GetCurrentTrackerAddress() const override { return std::string(); }
    void ConnectRetry(uint32_t /*nTimeoutSeconds*/) override {}
    void Connect(uint32_t nTimeoutSeconds) override;
    void ClearFixedTracker() override {}
    void CountConnectFailure() override {}
    bool HasTriedAllTrackers() const override { return true; }
    void SendPeersRequest(const TzkFileId& /*fileKey*/, uint16_t /*nCount*/,
                          uint16_t /*nNatType*/) override {}
    bool RegisterPeerFiles(const std::vector<TzkFileId>& /*files*/,
                           uint16_t /*nNatType*/) override {
        return false;
    }
    bool StartNatDetection(const TzkServerAddress& /*first*/,
                           const TzkServerAddress& /*second*/) override {
        return false;
    }
    void RegisterToAllTracker() override {}
    bool SendAlive() override { return false; }
    void CheckAliveResponses() override {}
    void UpdatePeerFile(uint64_t /*nUploaded*/, uint64_t /*nReceived*/) override {}
};

} // namespace CPEER
} // namespace TZK
