#pragma once

#include "config/TzkFileId.h"
#include "core/TzkDigest.h"
#include "core/TzkInstance.h"
#include "net/messages/TzkNetAddress.h"
#include "net/messages/TzkPeerRecord.h"
#include "net/peers/GP2PClientPeer.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace TZK {
namespace P2P {

// The registry of the engines this engine knows, and its own entry. One per process (Instance);
// tests make their own with a chosen peer id. Every operation holds the registry's lock for its
// whole duration; callers get shared pointers, so an entry stays valid while in use even after
// another thread removed it. Lookups that miss throw invalid_client_peer_id or
// invalid_client_peer_address; a failed allocation throws create_client_peer_error.
class GP2PClientPeerMng : public CORE::TzkInstance<GP2PClientPeerMng> {
public:
    using PeerPtr = std::shared_ptr<GP2PClientPeer>;

    // The process-wide registry, whose own id comes from the machine's adapters.
    GP2PClientPeerMng();
    explicit GP2PClientPeerMng(const CORE::TzkDigest& selfId);
    GP2PClientPeerMng(const GP2PClientPeerMng&) = delete;
    GP2PClientPeerMng& operator=(const GP2PClientPeerMng&) = delete;

    PeerPtr GetSelfPeer() const;

    // A new entry for `peerId` (the existing one when the id is known already).
    PeerPtr AddClientPeer(const CORE::TzkDigest& peerId);
    bool FindClientPeer(const CORE::TzkDigest& peerId, PeerPtr& peer) const;
    PeerPtr GetClientPeerById(const CORE::TzkDigest& peerId) const;
    PeerPtr GetClientPeerByAddress(const NETWORK::TzkNetAddress& address) const;
    // Moves the entry's first address, and the address index, to `address`.
    void SetClientPeerAddress(const CORE::TzkDigest& peerId, const NETWORK::TzkNetAddress& address);
    // True when `key` was not yet among the files `peer` shares: its piece map is then worth
    // asking for.
    bool AddPeerFileId(const CPEER::TzkFileId& key, const PeerPtr& peer);
    // Forgets the peer; unless it is a lost peer (connected, then disconnected), its id goes into
    // the given-up set, and peer lists naming it are ignored from then on.
    void RemoveClientPeer(const CORE::TzkDigest& peerId);
    bool IsGivenUp(const CORE::TzkDigest& peerId) const;

    // A peer from a peer list (origin PEER_ORIGIN_TRACKER_LIST or PEER_ORIGIN_PEER_LIST) that
    // shares `key`. A known peer takes the record's addresses, value and NAT type; an unknown one
    // is entered with them, the origin and PEER_STATE_LISTED. Null for a given-up id; `isNew`
    // tells whether the entry was created. Reaching the peer is the caller's business.
    PeerPtr EnterListedPeer(const TzkPeerRecord& record, const CPEER::TzkFileId& key,
                            uint32_t origin, bool& isNew);
    // A peer that contacted this engine from `address`: entered as incoming and connected when
    // unknown; a known one not connected yet (neither PEER_STATE_CONNECTED nor PEER_STATE_DIRECT)
    // takes the address and becomes connected.
    PeerPtr EnterIncomingPeer(const CORE::TzkDigest& peerId, const NETWORK::TzkNetAddress& address);
    // The connection to `address` changed; null when no entry has that address.
    PeerPtr SetClientPeerState(const NETWORK::TzkNetAddress& address, uint16_t state);
    // A hole-punching run to the peer failed or timed out. True when that used up the peer's
    // runs and it was removed (RemoveClientPeer); false otherwise, also for an unknown id.
    bool RecordHoleFailure(const CORE::TzkDigest& peerId);

    // Per-file queries of the torrents.
    std::vector<PeerPtr> GetPeersOfFile(const CPEER::TzkFileId& key) const;
    size_t GetPeerCountOfFile(const CPEER::TzkFileId& key) const;
    // `key` is no longer shared by any peer (the file is downloaded again from scratch).
    void RemoveFileFromPeers(const CPEER::TzkFileId& key);
    std::vector<PeerPtr> GetAllPeers() const;

private:
    struct PeerIdLess {
        bool operator()(const CORE::TzkDigest& a, const CORE::TzkDigest& b) const {
            return std::memcmp(a.m_digest, b.m_digest, CORE::TzkDigest::kBytes) < 0;
        }
    };

    PeerPtr AddLocked(const CORE::TzkDigest& peerId);
    PeerPtr FindLocked(const CORE::TzkDigest& peerId) const;
    void MoveAddressLocked(const PeerPtr& peer, const NETWORK::TzkNetAddress& address);
    void RemoveLocked(const CORE::TzkDigest& peerId);

    mutable std::mutex m_Lock;
    std::set<CORE::TzkDigest, PeerIdLess> m_GivenUp;
    std::map<CORE::TzkDigest, PeerPtr, PeerIdLess> m_PeersById;
    std::map<NETWORK::TzkNetAddress, CORE::TzkDigest> m_PeersByAddress;
    PeerPtr m_pSelfPeer;
};

} // namespace P2P
} // namespace TZK
