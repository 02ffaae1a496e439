#pragma once

#include "net/messages/TzkPeerPieceRequestMsg.h"
#include "net/peers/GP2PClientPeerMng.h"
#include "storage/GP2PDownFileMng.h"
#include "storage/GP2PFileMng.h"
#include "torrent/TzkPeerLink.h"
#include "torrent/TzkTorrent.h"
#include "torrent/TzkTrackerLink.h"

#include "StorageFixtures.h"
#include "TempDir.h"

#include <memory>
#include <string>
#include <vector>

namespace torrenttest {

// The torrent description of a package file.
TZK::CPEER::TzkFileDescription DescriptionOf(const storagetest::PackageFile& package,
                                             const std::string& strName);

// A tracker client whose tracker answers as the test says: never (connections stay in state
// 0), or at once (state 4). Counts what the torrent asked of it.
class FakeTracker : public TZK::CPEER::TzkTrackerLink {
public:
    bool bHasConnection = false;
    uint16_t nConnState = 0;
    bool bTriedAll = true;
    int nConnects = 0;
    int nRetries = 0;
    int nPeersRequests = 0;
    int nConnectFailures = 0;

    // Connected and registered from now on.
    void Answer() {
        bHasConnection = true;
        nConnState = TZK::CPEER::TRACKER_CONN_REGISTERED;
    }

    bool GetCurrentConnState(uint16_t& nState) const override;
    std::string GetCurrentTrackerAddress() const override { return "127.0.0.1:7000"; }
    void ConnectRetry(uint32_t) override { ++nRetries; }
    void Connect(uint32_t) override;
    void ClearFixedTracker() override {}
    void CountConnectFailure() override { ++nConnectFailures; }
    bool HasTriedAllTrackers() const override { return bTriedAll; }
    void SendPeersRequest(const TZK::CPEER::TzkFileId&, uint16_t, uint16_t) override {
        ++nPeersRequests;
    }
    bool RegisterPeerFiles(const std::vector<TZK::CPEER::TzkFileId>&, uint16_t) override {
        return false;
    }
    bool StartNatDetection(const TZK::CPEER::TzkServerAddress&,
                           const TZK::CPEER::TzkServerAddress&) override {
        return false;
    }
    void RegisterToAllTracker() override {}
    bool SendAlive() override { return false; }
    void CheckAliveResponses() override {}
    void UpdatePeerFile(uint64_t, uint64_t) override {}
};

// The network peer's sending side: keeps what was sent.
class FakePeerLink : public TZK::CPEER::TzkPeerLink {
public:
    struct Sent {
        uint16_t nMsgId;
        TZK::NETWORK::TzkNetAddress to;
    };
    std::vector<Sent> sent;

    bool Send(std::unique_ptr<TZK::NETWORK::TzkNetMsgBase> pMsg,
              const TZK::NETWORK::TzkNetAddress& to) override;
    void NoteRequest(const TZK::NETWORK::TzkNetAddress&) override {}
    void ConnectAndHole(const TZK::CORE::TzkDigest&) override {}
    bool GetFileSpeeds(const TZK::CPEER::TzkFileId&, TZK::CPEER::TzkFileSpeeds&) const override {
        return false;
    }
    void SendPauseRequests() override {}
    void SendResumeRequests() override {}
    size_t Count(uint16_t nMsgId) const;
};

// One torrent over a real data file and download record in a temporary folder, with its own
// registries, a fake clock (seconds for the torrent, milliseconds for the record), a fake
// tracker and peer link.
class TorrentRig {
public:
    // nFileSize bytes in pieces of nPieceSize; the file is created empty.
    TorrentRig(size_t nFileSize, uint32_t nPieceSize, int32_t nMode);
    ~TorrentRig();

    // The torrent without a tracker client of its own (the manager's default).
    void UseNoTracker();
    // A peer that holds every piece, connected and known to the record.
    TZK::P2P::GP2PClientPeerMng::PeerPtr AddCompletePeer(uint8_t nIdByte);
    void AdvanceSeconds(uint64_t nSeconds);
    // Runs the step n times and returns the states after each step.
    std::vector<int32_t> Steps(int n);
    // Runs the step n times, each time from the given state (a download step stays one).
    void StepsIn(int32_t nState, int n);
    // Takes every queued HTTP request.
    std::vector<std::unique_ptr<TZK::P2P::TzkPeerPieceRequestMsg>> TakeHttpRequests();

    testsupport::TempDir dir;
    storagetest::PackageFile package;
    TZK::CPEER::TzkFileDescription description;
    TZK::CORE::TzkDigest selfId;
    TZK::P2P::GP2PClientPeerMng peers;
    TZK::P2P::GP2PFileMng files;
    TZK::P2P::GP2PDownFileMng downFiles;
    FakeTracker tracker;
    FakePeerLink peerLink;
    uint64_t nowSeconds = 1000;
    TZK::P2P::GP2PFileMng::FilePtr file;
    std::shared_ptr<TZK::P2P::GP2PDownFile> record;
    TZK::CPEER::TzkTorrentContext context;
    std::shared_ptr<TZK::CPEER::TzkTorrent> torrent;
};

} // namespace torrenttest
