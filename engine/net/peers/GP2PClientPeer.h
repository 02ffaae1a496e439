#pragma once

#include "config/TzkFileId.h"
#include "net/messages/TzkPeerRecord.h"
#include "net/peers/GP2PPeerBase.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace TZK {
namespace P2P {

class GP2PClientPeerMng;

// Pieces-map states per file of a peer.
constexpr uint16_t FILE_INFO_NOT_ASKED = 0;
constexpr uint16_t FILE_INFO_RECEIVED = 2;

// Another engine (or this one: the registry's own entry) with what it shares and what it was
// asked. Handlers, the hole puncher and the torrents use one entry from several threads at once:
// every field that can change is read and written under the entry's own lock.
class GP2PClientPeer : public GP2PPeerBase {
public:
    static constexpr int32_t MAX_HOLE_FAILURES = 5;

    explicit GP2PClientPeer(const CORE::TzkDigest& peerId);

    // The peer-record fields (the first address is changed through the registry only, which
    // indexes entries by it).
    TzkPeerRecord GetPeerRecord() const;
    NETWORK::TzkNetAddress GetFirstAddress() const;
    NETWORK::TzkNetAddress GetSecondAddress() const;
    void SetSecondAddress(const NETWORK::TzkNetAddress& address);
    uint32_t GetValue() const;
    uint16_t GetNatType() const;
    void SetNatType(uint16_t natType);

    uint32_t GetOrigin() const;
    uint32_t GetIncoming() const;
    void SetOrigin(uint32_t origin, uint32_t incoming);

    uint16_t GetConnectState() const;
    // State PEER_STATE_DISCONNECTED also makes the entry a lost peer for good and forgets every
    // piece map it had sent (their states go back to FILE_INFO_NOT_ASKED).
    void SetConnectState(uint16_t state);
    uint16_t GetPeerKind() const;

    // For the own entry: the address under which another engine reached this one.
    NETWORK::TzkNetAddress GetReachableAddress() const;
    void SetReachableAddress(const NETWORK::TzkNetAddress& address);

    // Hole punching: attempts started by torrents, and consecutive failed runs.
    int32_t GetHoleAttempts() const;
    void AddHoleAttempt();
    int32_t GetHoleFailures() const;
    // A run reached the peer: its state becomes `state`; attempts and failures start again.
    void HoleSucceeded(uint16_t state);

    uint16_t GetFileInfoState(const CPEER::TzkFileId& key) const; // 0 when absent
    void SetFileInfoState(const CPEER::TzkFileId& key, uint16_t state);
    void AddFileInfoKey(const CPEER::TzkFileId& key); // with state 0 when absent
    void ResetFileInfoStates();

    uint32_t GetPieceCount(const CPEER::TzkFileId& key) const; // 0 when absent
    void SetPieceCount(const CPEER::TzkFileId& key, uint32_t count);

    bool AddSharedFile(const CPEER::TzkFileId& key); // true when newly added
    void RemoveSharedFile(const CPEER::TzkFileId& key);
    bool SharesFile(const CPEER::TzkFileId& key) const;
    std::vector<CPEER::TzkFileId> GetSharedFiles() const;

private:
    friend class GP2PClientPeerMng;

    void SetFirstAddress(const NETWORK::TzkNetAddress& address);
    // Takes the record's second address, value and NAT type (the registry moves the first).
    void TakeRecordFields(const TzkPeerRecord& record);
    // A failed or timed-out hole-punching run: counted while below the limit, or always for a
    // peer without NAT. False when the peer has used up its runs.
    bool CountHoleFailure();
    void ResetFileInfoStatesLocked();

    mutable std::mutex m_Lock;
    uint16_t m_nPeerKind = PEER_KIND_PEER;
    std::map<CPEER::TzkFileId, uint32_t> m_PieceCounts;
    std::map<CPEER::TzkFileId, uint16_t> m_FileInfoStates;
    std::set<CPEER::TzkFileId> m_SharedFiles;
    NETWORK::TzkNetAddress m_ReachableAddress;
    int32_t m_nHoleAttempts = 0;
    int32_t m_nMaxHoleFailures = MAX_HOLE_FAILURES;
    int32_t m_nHoleFailures = 0;
};

} // namespace P2P
} // namespace TZK
