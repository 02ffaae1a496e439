/*
 * Keeps the registry of other engines under one registry mutex. It holds entries indexed by peer
 * id, a second index from first address to peer id, and a set of ids given up for good. Each
 * public method takes that mutex and then calls a *Locked helper, which assumes the lock is held.
 * Entry methods take each entry's own lock inside the registry lock, never the other way round
 * here. Peers enter from a tracker's peer list or from an incoming connection. They leave through
 * explicit removal or exhausted hole punching, and removing a peer that is not lost bars its id
 * from being listed again.
 */
#include "net/peers/GP2PClientPeerMng.h"

#include "core/TzkExceptions.h"
#include "core/TzkHardWareInfo.h"
#include "net/peers/TzkPeerId.h"

#include <new>

namespace TZK {
namespace P2P {

using Lock = std::lock_guard<std::mutex>;

// Derives the own peer id from the hardware info through PeerIdFromAdapters, then delegates.
GP2PClientPeerMng::GP2PClientPeerMng()
    : GP2PClientPeerMng(PeerIdFromAdapters(CORE::TzkHardWareInfo::Instance())) {}

// The own entry is held apart from m_PeersById, so lookups by id or address, GetAllPeers and the
// file queries do not see it.
GP2PClientPeerMng::GP2PClientPeerMng(const CORE::TzkDigest& selfId)
    : m_pSelfPeer(std::make_shared<GP2PClientPeer>(selfId)) {}

GP2PClientPeerMng::PeerPtr GP2PClientPeerMng::GetSelfPeer() const {
    Lock lock(m_Lock);
    return m_pSelfPeer;
}

GP2PClientPeerMng::PeerPtr GP2PClientPeerMng::FindLocked(const CORE::TzkDigest& peerId) const {
    const auto found = m_PeersById.find(peerId);
    return found == m_PeersById.end() ? nullptr : found->second;
}

GP2PClientPeerMng::PeerPtr GP2PClientPeerMng::AddLocked(const CORE::TzkDigest& peerId) {
    // A known id returns the existing entry, so an entry that others already hold is never
    // replaced.
    if (PeerPtr known = FindLocked(peerId)) {
        return known;
    }
    try {
        PeerPtr peer = std::make_shared<GP2PClientPeer>(peerId);
        m_PeersById.emplace(peerId, peer);
        return peer;
    } catch (const std::bad_alloc&) {
        throw create_client_peer_error();
    }
}

GP2PClientPeerMng::PeerPtr GP2PClientPeerMng::AddClientPeer(const CORE::TzkDigest& peerId) {
    Lock lock(m_Lock);
    return AddLocked(peerId);
}

// When the id is unknown, peer is left untouched.
bool GP2PClientPeerMng::FindClientPeer(const CORE::TzkDigest& peerId, PeerPtr& peer) const {
    Lock lock(m_Lock);
    PeerPtr found = FindLocked(peerId);
    if (!found) {
        return false;
    }
    peer = std::move(found);
    return true;
}

GP2PClientPeerMng::PeerPtr
GP2PClientPeerMng::GetClientPeerById(const CORE::TzkDigest& peerId) const {
    Lock lock(m_Lock);
    PeerPtr peer = FindLocked(peerId);
    if (!peer) {
        throw invalid_client_peer_id();
    }
    return peer;
}

GP2PClientPeerMng::PeerPtr
GP2PClientPeerMng::GetClientPeerByAddress(const NETWORK::TzkNetAddress& address) const {
    Lock lock(m_Lock);
    const auto id = m_PeersByAddress.find(address);
    // Both an unindexed address and an indexed id with no entry raise invalid_client_peer_address.
    PeerPtr peer = id == m_PeersByAddress.end() ? nullptr : FindLocked(id->second);
    if (!peer) {
        throw invalid_client_peer_address();
    }
    return peer;
}

void GP2PClientPeerMng::MoveAddressLocked(const PeerPtr& peer,
                                          const NETWORK::TzkNetAddress& address) {
    const NETWORK::TzkNetAddress old = peer->GetFirstAddress();
    const auto indexed = m_PeersByAddress.find(old);
    // The old index entry is dropped only if it still names this peer. Another peer may have taken
    // that address since, and its mapping must survive.
    if (indexed != m_PeersByAddress.end() && indexed->second == peer->GetPeerId()) {
        m_PeersByAddress.erase(indexed);
    }
    peer->SetFirstAddress(address);
    // Unknown addresses are not an identity; a known one belongs to whoever used it last.
    if (!address.IsUnassigned()) {
        // This overwrites any other peer's claim on the address. That peer keeps the address in
        // its entry but can no longer be found by it.
        m_PeersByAddress[address] = peer->GetPeerId();
    }
}

void GP2PClientPeerMng::SetClientPeerAddress(const CORE::TzkDigest& peerId,
                                             const NETWORK::TzkNetAddress& address) {
    Lock lock(m_Lock);
    PeerPtr peer = FindLocked(peerId);
    if (!peer) {
        throw invalid_client_peer_id();
    }
    MoveAddressLocked(peer, address);
}

bool GP2PClientPeerMng::AddPeerFileId(const CPEER::TzkFileId& key, const PeerPtr& peer) {
    Lock lock(m_Lock);
    // A null pointer gives false instead of being dereferenced.
    return peer && peer->AddSharedFile(key);
}

void GP2PClientPeerMng::RemoveLocked(const CORE::TzkDigest& peerId) {
    const auto found = m_PeersById.find(peerId);
    if (found == m_PeersById.end()) {
        return;
    }
    const PeerPtr peer = found->second;
    // Only a peer that is not lost is given up. Removing a lost peer, one that was disconnected,
    // leaves its id free to be listed again.
    if (peer->GetPeerKind() != PEER_KIND_LOST) {
        m_GivenUp.insert(peerId);
    }
    const auto indexed = m_PeersByAddress.find(peer->GetFirstAddress());
    if (indexed != m_PeersByAddress.end() && indexed->second == peerId) {
        m_PeersByAddress.erase(indexed);
    }
    m_PeersById.erase(found);
}

void GP2PClientPeerMng::RemoveClientPeer(const CORE::TzkDigest& peerId) {
    Lock lock(m_Lock);
    RemoveLocked(peerId);
}

bool GP2PClientPeerMng::IsGivenUp(const CORE::TzkDigest& peerId) const {
    Lock lock(m_Lock);
    return m_GivenUp.count(peerId) != 0;
}

GP2PClientPeerMng::PeerPtr GP2PClientPeerMng::EnterListedPeer(const TzkPeerRecord& record,
                                                              const CPEER::TzkFileId& key,
                                                              uint32_t origin, bool& isNew) {
    Lock lock(m_Lock);
    isNew = false;
    // A given-up id is refused: the result is null and isNew stays false.
    if (m_GivenUp.count(record.m_PeerId) != 0) {
        return nullptr;
    }
    PeerPtr peer = FindLocked(record.m_PeerId);
    if (!peer) {
        // Only a new entry gets the origin and the LISTED state. A known entry keeps its origin
        // and connection state, while its address and record fields are refreshed below.
        peer = AddLocked(record.m_PeerId);
        peer->SetOrigin(origin, 0);
        peer->SetConnectState(PEER_STATE_LISTED);
        isNew = true;
    }
    // The first address goes through the index, and TakeRecordFields copies the rest. The file
    // then enters the pieces-map states (not-asked if new) and the shared set.
    MoveAddressLocked(peer, record.m_FirstAddress);
    peer->TakeRecordFields(record);
    peer->AddFileInfoKey(key);
    peer->AddSharedFile(key);
    return peer;
}

GP2PClientPeerMng::PeerPtr
GP2PClientPeerMng::EnterIncomingPeer(const CORE::TzkDigest& peerId,
                                     const NETWORK::TzkNetAddress& address) {
    Lock lock(m_Lock);
    PeerPtr peer = FindLocked(peerId);
    if (peer) {
        const uint16_t state = peer->GetConnectState();
        // An entry that is already connected or direct is returned unchanged, keeping its address,
        // origin and state.
        if (state == PEER_STATE_CONNECTED || state == PEER_STATE_DIRECT) {
            return peer;
        }
    } else {
        peer = AddLocked(peerId);
    }
    // Any other entry, new or known, takes the address it came from, the incoming origin with an
    // incoming count of 1, and CONNECTED. An entry already lost stays lost in kind.
    MoveAddressLocked(peer, address);
    peer->SetOrigin(PEER_ORIGIN_INCOMING, 1);
    peer->SetConnectState(PEER_STATE_CONNECTED);
    return peer;
}

GP2PClientPeerMng::PeerPtr
GP2PClientPeerMng::SetClientPeerState(const NETWORK::TzkNetAddress& address, uint16_t state) {
    Lock lock(m_Lock);
    const auto id = m_PeersByAddress.find(address);
    // An unknown address returns null and changes nothing. Passing DISCONNECTED here also marks
    // the entry lost.
    PeerPtr peer = id == m_PeersByAddress.end() ? nullptr : FindLocked(id->second);
    if (peer) {
        peer->SetConnectState(state);
    }
    return peer;
}

bool GP2PClientPeerMng::RecordHoleFailure(const CORE::TzkDigest& peerId) {
    Lock lock(m_Lock);
    PeerPtr peer = FindLocked(peerId);
    // Returns true only when the peer had used up its runs and was removed; that removal gives the
    // id up unless the peer was already lost. An unknown id or a failure that was counted gives
    // false.
    if (!peer || peer->CountHoleFailure()) {
        return false;
    }
    RemoveLocked(peerId);
    return true;
}

std::vector<GP2PClientPeerMng::PeerPtr>
GP2PClientPeerMng::GetPeersOfFile(const CPEER::TzkFileId& key) const {
    Lock lock(m_Lock);
    std::vector<PeerPtr> peers;
    // Linear in the number of entries. Each SharesFile takes that entry's lock while the registry
    // lock is held.
    for (const auto& entry : m_PeersById) {
        if (entry.second->SharesFile(key)) {
            peers.push_back(entry.second);
        }
    }
    return peers;
}

size_t GP2PClientPeerMng::GetPeerCountOfFile(const CPEER::TzkFileId& key) const {
    Lock lock(m_Lock);
    size_t count = 0;
    for (const auto& entry : m_PeersById) {
        count += entry.second->SharesFile(key) ? 1 : 0;
    }
    return count;
}

void GP2PClientPeerMng::RemoveFileFromPeers(const CPEER::TzkFileId& key) {
    Lock lock(m_Lock);
    for (const auto& entry : m_PeersById) {
        // Only the shared sets change. Each entry keeps its piece count and pieces-map state for
        // the key.
        entry.second->RemoveSharedFile(key);
    }
}

std::vector<GP2PClientPeerMng::PeerPtr> GP2PClientPeerMng::GetAllPeers() const {
    Lock lock(m_Lock);
    std::vector<PeerPtr> peers;
    peers.reserve(m_PeersById.size());
    // Copies the shared pointers so callers can use the entries after the registry lock is
    // released. A removed entry lives on while any copy holds it.
    for (const auto& entry : m_PeersById) {
        peers.push_back(entry.second);
    }
    return peers;
}

} // namespace P2P
} // namespace TZK
