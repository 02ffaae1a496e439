#pragma once

#include <cstdint>

namespace TZK {
namespace CPEER {

class TzkLoadConfig;

// Download modes (P2pHttpMixedDownMode).
constexpr int32_t DOWN_MODE_PEERS_FIRST = 0; // mirrors only while no peer shares the file
constexpr int32_t DOWN_MODE_HTTP_ONLY = 1;
constexpr int32_t DOWN_MODE_MIXED = 2;

// The limits and intervals a torrent works with. The defaults hold until the manager sets the
// torrent up; then every configuration attribute that is not 0 replaces its default.
struct TzkTorrentSettings {
    int32_t m_nMixedDownMode = DOWN_MODE_MIXED;
    uint32_t m_nConnTrackerTimeout = 5;    // s; Connecting waits this + 2 s
    uint32_t m_nReqPeerTimeout = 5;        // s; waiting for peers
    uint32_t m_nReqPeerFailMaxNum = 2;     // peer requests retried before giving up
    uint32_t m_nRegPeerInfoTimeout = 5;    // s; waiting for the registration result
    uint32_t m_nRegPeerFailMaxNum = 2;     // registrations retried before giving up
    uint32_t m_nReqPeerCount = 20;         // peers asked of the tracker
    uint32_t m_nReqPeerFileTimeout = 5;    // s; piece-map passes after the fifth
    uint32_t m_nReqPeersToPeerTime = 60;   // s; between peers requests to peers
    uint32_t m_nReqPeersToPeerCount = 5;   // peers asked of a peer
    uint32_t m_nRequestPeersInterval = 30; // s; between peers requests to the tracker

    // Request limits of a rebuilt download record (0: the record's own default).
    uint32_t m_nMaxSavePeerNum = 0;
    uint32_t m_nMaxReqPieceNumForSinPeerP2P = 0;
    uint32_t m_nMaxReqPieceNumForSinPeerHTTP = 0;
    uint64_t m_nReqPieceTimeoutMs = 120000;
    uint64_t m_nClearReqPieceTimeMs = 60000;

    static TzkTorrentSettings FromConfig(const TzkLoadConfig& config);
};

} // namespace CPEER
} // namespace TZK
