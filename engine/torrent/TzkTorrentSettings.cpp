/*
 * Turns the loaded configuration into a torrent's settings. Each attribute replaces its default
 * only when it is positive; the download mode is the exception and is copied as it is.
 */
#include "torrent/TzkTorrentSettings.h"

#include "config/TzkLoadConfig.h"

namespace TZK {
namespace CPEER {

namespace {

// Attributes of 0 or below keep the default: a tracker timeout of 0 keeps 5 s, while 8 gives 8 s.
template <typename T> void Replace(T& value, int32_t nAttribute) {
    if (nAttribute > 0) {
        value = static_cast<T>(nAttribute);
    }
}

} // namespace

TzkTorrentSettings TzkTorrentSettings::FromConfig(const TzkLoadConfig& config) {
    TzkTorrentSettings settings;
    // Mode 0 is a mode of its own, so the attribute is taken as it is.
    settings.m_nMixedDownMode = config.m_nP2pHttpMixedDownMode;
    // The positive check means the cast to the field's unsigned type keeps the value unchanged.
    Replace(settings.m_nConnTrackerTimeout, config.m_nConnTrackerTimeout);
    Replace(settings.m_nReqPeerTimeout, config.m_nReqPeerTimeout);
    Replace(settings.m_nReqPeerFailMaxNum, config.m_nReqPeerFailMaxNum);
    Replace(settings.m_nRegPeerInfoTimeout, config.m_nRegPeerInfoTimeout);
    Replace(settings.m_nRegPeerFailMaxNum, config.m_nRegPeerFailMaxNum);
    Replace(settings.m_nReqPeerCount, config.m_nReqPeerCount);
    Replace(settings.m_nReqPeerFileTimeout, config.m_nReqPeerFileTimeout);
    Replace(settings.m_nReqPeersToPeerTime, config.m_nReqPeersToPeerTime);
    Replace(settings.m_nReqPeersToPeerCount, config.m_nReqPeersToPeerCount);
    Replace(settings.m_nRequestPeersInterval, config.m_nRequestPeersInteral);
    Replace(settings.m_nMaxSavePeerNum, config.m_nMaxSavePeerNum);
    Replace(settings.m_nMaxReqPieceNumForSinPeerP2P, config.m_nMaxReqPieceNumForSinPeerP2P);
    Replace(settings.m_nMaxReqPieceNumForSinPeerHTTP, config.m_nMaxReqPieceNumForSinPeerHTTP);
    Replace(settings.m_nReqPieceTimeoutMs, config.m_nReqPieceTimeout);
    Replace(settings.m_nClearReqPieceTimeMs, config.m_nClearReqPieceTime);
    return settings;
}

} // namespace CPEER
} // namespace TZK
