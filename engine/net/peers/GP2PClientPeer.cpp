/*
 * Implements one registry entry's accessors. Each one holds the entry's mutex for the whole call,
 * so a field group such as the peer record or the hole-punching counters is read or changed as a
 * unit. Connection state drives the pieces-map states: disconnecting marks the peer lost and
 * returns every file's state to not-asked. Hole-punching counters grow with attempts and failures,
 * and a success clears them. Two per-file maps hold pieces-map states and piece counts, and a set
 * lists the files the peer shares.
 */
#include "net/peers/GP2PClientPeer.h"

namespace TZK {
namespace P2P {

using Lock = std::lock_guard<std::mutex>;

GP2PClientPeer::GP2PClientPeer(const CORE::TzkDigest& peerId) : GP2PPeerBase(peerId) {}

// All five record fields are copied under one lock, so a concurrent TakeRecordFields cannot leave
// a mix of old and new values.
TzkPeerRecord GP2PClientPeer::GetPeerRecord() const {
    Lock lock(m_Lock);
    TzkPeerRecord record;
    record.m_FirstAddress = m_FirstAddress;
    record.m_SecondAddress = m_SecondAddress;
    record.m_PeerId = m_PeerId;
    record.m_nValue = m_nValue;
    record.m_nNatType = m_nNatType;
    return record;
}

NETWORK::TzkNetAddress GP2PClientPeer::GetFirstAddress() const {
    Lock lock(m_Lock);
    return m_FirstAddress;
}

void GP2PClientPeer::SetFirstAddress(const NETWORK::TzkNetAddress& address) {
    Lock lock(m_Lock);
    m_FirstAddress = address;
}

NETWORK::TzkNetAddress GP2PClientPeer::GetSecondAddress() const {
    Lock lock(m_Lock);
    return m_SecondAddress;
}

void GP2PClientPeer::SetSecondAddress(const NETWORK::TzkNetAddress& address) {
    Lock lock(m_Lock);
    m_SecondAddress = address;
}

uint32_t GP2PClientPeer::GetValue() const {
    Lock lock(m_Lock);
    return m_nValue;
}

uint16_t GP2PClientPeer::GetNatType() const {
    Lock lock(m_Lock);
    return m_nNatType;
}

void GP2PClientPeer::SetNatType(uint16_t natType) {
    Lock lock(m_Lock);
    m_nNatType = natType;
}

// The first address is left alone here. The registry moves it through SetFirstAddress so that its
// address index stays in step.
void GP2PClientPeer::TakeRecordFields(const TzkPeerRecord& record) {
    Lock lock(m_Lock);
    m_SecondAddress = record.m_SecondAddress;
    m_nValue = record.m_nValue;
    m_nNatType = record.m_nNatType;
}

uint32_t GP2PClientPeer::GetOrigin() const {
    Lock lock(m_Lock);
    return m_nOrigin;
}

uint32_t GP2PClientPeer::GetIncoming() const {
    Lock lock(m_Lock);
    return m_nIncoming;
}

void GP2PClientPeer::SetOrigin(uint32_t origin, uint32_t incoming) {
    Lock lock(m_Lock);
    m_nOrigin = origin;
    m_nIncoming = incoming;
}

uint16_t GP2PClientPeer::GetConnectState() const {
    Lock lock(m_Lock);
    return m_nConnectState;
}

void GP2PClientPeer::SetConnectState(uint16_t state) {
    Lock lock(m_Lock);
    m_nConnectState = state;
    if (state == PEER_STATE_DISCONNECTED) {
        m_nPeerKind = PEER_KIND_LOST;
        // This calls the helper that takes no lock because m_Lock is already held. Calling
        // ResetFileInfoStates instead would lock the non-recursive std::mutex twice.
        ResetFileInfoStatesLocked();
    }
}

uint16_t GP2PClientPeer::GetPeerKind() const {
    Lock lock(m_Lock);
    return m_nPeerKind;
}

NETWORK::TzkNetAddress GP2PClientPeer::GetReachableAddress() const {
    Lock lock(m_Lock);
    return m_ReachableAddress;
}

void GP2PClientPeer::SetReachableAddress(const NETWORK::TzkNetAddress& address) {
    Lock lock(m_Lock);
    m_ReachableAddress = address;
}

int32_t GP2PClientPeer::GetHoleAttempts() const {
    Lock lock(m_Lock);
    return m_nHoleAttempts;
}

void GP2PClientPeer::AddHoleAttempt() {
    Lock lock(m_Lock);
    ++m_nHoleAttempts;
}

int32_t GP2PClientPeer::GetHoleFailures() const {
    Lock lock(m_Lock);
    return m_nHoleFailures;
}

void GP2PClientPeer::HoleSucceeded(uint16_t state) {
    Lock lock(m_Lock);
    m_nConnectState = state;
    // Failures are cleared as well as attempts, so a peer that was near the failure limit gets its
    // full allowance again.
    m_nHoleAttempts = 0;
    m_nHoleFailures = 0;
}

bool GP2PClientPeer::CountHoleFailure() {
    Lock lock(m_Lock);
    // With the default limit of 5, the first five calls count failures 1 to 5 and return true, and
    // the sixth returns false. A peer whose NAT type is NAT_TYPE_NONE is always counted and never
    // runs out.
    if (m_nHoleFailures < m_nMaxHoleFailures || m_nNatType == NETWORK::NAT_TYPE_NONE) {
        ++m_nHoleFailures;
        return true;
    }
    return false;
}

uint16_t GP2PClientPeer::GetFileInfoState(const CPEER::TzkFileId& key) const {
    Lock lock(m_Lock);
    const auto found = m_FileInfoStates.find(key);
    // An absent key reads as FILE_INFO_NOT_ASKED without being inserted, so a const lookup never
    // grows the map.
    return found == m_FileInfoStates.end() ? FILE_INFO_NOT_ASKED : found->second;
}

void GP2PClientPeer::SetFileInfoState(const CPEER::TzkFileId& key, uint16_t state) {
    Lock lock(m_Lock);
    m_FileInfoStates[key] = state;
}

void GP2PClientPeer::AddFileInfoKey(const CPEER::TzkFileId& key) {
    Lock lock(m_Lock);
    // emplace leaves an existing key's state untouched, so listing a peer again does not forget a
    // pieces map it already sent.
    m_FileInfoStates.emplace(key, FILE_INFO_NOT_ASKED);
}

void GP2PClientPeer::ResetFileInfoStates() {
    Lock lock(m_Lock);
    ResetFileInfoStatesLocked();
}

void GP2PClientPeer::ResetFileInfoStatesLocked() {
    // The keys stay in the map; only their states go back to not-asked.
    for (auto& entry : m_FileInfoStates) {
        entry.second = FILE_INFO_NOT_ASKED;
    }
}

uint32_t GP2PClientPeer::GetPieceCount(const CPEER::TzkFileId& key) const {
    Lock lock(m_Lock);
    const auto found = m_PieceCounts.find(key);
    return found == m_PieceCounts.end() ? 0 : found->second;
}

void GP2PClientPeer::SetPieceCount(const CPEER::TzkFileId& key, uint32_t count) {
    Lock lock(m_Lock);
    m_PieceCounts[key] = count;
}

bool GP2PClientPeer::AddSharedFile(const CPEER::TzkFileId& key) {
    Lock lock(m_Lock);
    // insert reports whether the key was new, so adding a duplicate returns false.
    return m_SharedFiles.insert(key).second;
}

void GP2PClientPeer::RemoveSharedFile(const CPEER::TzkFileId& key) {
    Lock lock(m_Lock);
    m_SharedFiles.erase(key);
}

bool GP2PClientPeer::SharesFile(const CPEER::TzkFileId& key) const {
    Lock lock(m_Lock);
    return m_SharedFiles.count(key) != 0;
}

std::vector<CPEER::TzkFileId> GP2PClientPeer::GetSharedFiles() const {
    Lock lock(m_Lock);
    // Returns a copy in the set's key order, so the caller can iterate it without the entry's
    // lock.
    return std::vector<CPEER::TzkFileId>(m_SharedFiles.begin(), m_SharedFiles.end());
}

} // namespace P2P
} // namespace TZK
