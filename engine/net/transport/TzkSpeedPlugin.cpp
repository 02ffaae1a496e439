/*
 * Piece messages become byte counts per file key, recorded in one meter per direction: a running
 * total plus a ring of per-second buckets. A rate sums the buckets of the last kWindowSeconds
 * complete seconds and divides by the window. One mutex guards the whole file map.
 */
#include "net/transport/TzkSpeedPlugin.h"

#include "net/messages/TzkP2PFileBlockResponseMsg.h"
#include "net/messages/TzkPeerPieceResponseMsg.h"
#include "platform/SteadyClock.h"

namespace TZK {
namespace NETWORK {

using CORE::TzkMutexLock;

namespace {

// The bucket of a second is reused once the window has moved past it.
constexpr uint64_t kSlots = TzkSpeedPlugin::kWindowSeconds + 1;

// Averages over the window and saturates. For example, 10,000 bytes over 4 seconds gives 2500
// bytes per second, and any sum above four times UINT32_MAX yields UINT32_MAX.
uint32_t ToRate(uint64_t nBytes) {
    const uint64_t nRate = nBytes / TzkSpeedPlugin::kWindowSeconds;
    return nRate > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(nRate);
}

} // namespace

void TzkSpeedPlugin::Meter::Add(uint64_t nSecond, uint64_t nBytes) {
    // There are five buckets for a four-second window, so the running second never shares a bucket
    // with a counted one. For example, second 12 uses slot 2, last stamped with second 7, which is
    // reset before adding.
    const size_t nSlot = nSecond % kSlots;
    if (m_Second[nSlot] != nSecond) {
        m_Second[nSlot] = nSecond;
        m_Bytes[nSlot] = 0;
    }
    m_Bytes[nSlot] += nBytes;
    m_nTotal += nBytes;
}

uint64_t TzkSpeedPlugin::Meter::WindowBytes(uint64_t nSecond) const {
    uint64_t nSum = 0;
    // For example, at second 12 the buckets stamped 8 to 11 count, while 12 is still running and 7
    // is too old.
    for (size_t i = 0; i < kSlots; ++i) {
        // The seconds nSecond - kWindowSeconds .. nSecond - 1, all complete.
        if (m_Second[i] < nSecond && m_Second[i] + kWindowSeconds >= nSecond) {
            nSum += m_Bytes[i];
        }
    }
    return nSum;
}

TzkSpeedPlugin::TzkSpeedPlugin(Clock clock) : m_Clock(std::move(clock)) {
    // An empty clock is replaced by the steady clock, so NowSecond can always call m_Clock.
    if (!m_Clock) {
        m_Clock = [] { return platform::SteadyMilliseconds(); };
    }
}

bool TzkSpeedPlugin::PieceData(const TzkNetMsgBase& msg, CPEER::TzkFileId& key, uint64_t& nBytes) {
    nBytes = 0;
    if (const auto* pPiece = dynamic_cast<const P2P::TzkPeerPieceResponseMsg*>(&msg)) {
        key = pPiece->m_FileKey;
        // A failed piece response carries no data and counts nothing.
        nBytes = pPiece->m_nResult == MSG_OK ? pPiece->m_Data.size() : 0;
    } else if (const auto* pBlock = dynamic_cast<const P2P::TzkP2PFileBlockResponseMsg*>(&msg)) {
        key = pBlock->m_FileKey;
        nBytes = pBlock->GetBlockLength();
    }
    // Zero bytes means nothing to count, so a zero-length block is skipped as well.
    return nBytes != 0;
}

void TzkSpeedPlugin::CountReceived(const TzkNetMsgBase& msg) {
    CPEER::TzkFileId key;
    uint64_t nBytes = 0;
    if (PieceData(msg, key, nBytes)) {
        CountReceived(key, nBytes);
    }
}

void TzkSpeedPlugin::CountSent(const TzkNetMsgBase& msg) {
    CPEER::TzkFileId key;
    uint64_t nBytes = 0;
    if (PieceData(msg, key, nBytes)) {
        CountSent(key, nBytes);
    }
}

void TzkSpeedPlugin::CountReceived(const CPEER::TzkFileId& key, uint64_t nBytes) {
    // The second is read before the lock is taken, keeping the clock call outside it.
    const uint64_t nSecond = NowSecond();
    TzkMutexLock lock(m_lock);
    // The first count of a key creates its meters; the getters and rates never create an entry.
    m_Files[key].m_Received.Add(nSecond, nBytes);
}

void TzkSpeedPlugin::CountSent(const CPEER::TzkFileId& key, uint64_t nBytes) {
    const uint64_t nSecond = NowSecond();
    TzkMutexLock lock(m_lock);
    m_Files[key].m_Sent.Add(nSecond, nBytes);
}

uint64_t TzkSpeedPlugin::GetReceivedBytes(const CPEER::TzkFileId& key) const {
    TzkMutexLock lock(m_lock);
    const auto it = m_Files.find(key);
    return it == m_Files.end() ? 0 : it->second.m_Received.m_nTotal;
}

uint64_t TzkSpeedPlugin::GetSentBytes(const CPEER::TzkFileId& key) const {
    TzkMutexLock lock(m_lock);
    const auto it = m_Files.find(key);
    return it == m_Files.end() ? 0 : it->second.m_Sent.m_nTotal;
}

// pMeter selects the received or sent meter of a file, so one body serves both speeds; an unknown
// key rates 0.
uint32_t TzkSpeedPlugin::Rate(const CPEER::TzkFileId& key, Meter FileMeters::*pMeter) const {
    const uint64_t nSecond = NowSecond();
    TzkMutexLock lock(m_lock);
    const auto it = m_Files.find(key);
    return it == m_Files.end() ? 0 : ToRate((it->second.*pMeter).WindowBytes(nSecond));
}

uint32_t TzkSpeedPlugin::TotalRate(Meter FileMeters::*pMeter) const {
    const uint64_t nSecond = NowSecond();
    TzkMutexLock lock(m_lock);
    uint64_t nSum = 0;
    // All files' window bytes are summed before the single division, so per-file remainders are
    // not lost to rounding.
    for (const auto& file : m_Files) {
        nSum += (file.second.*pMeter).WindowBytes(nSecond);
    }
    return ToRate(nSum);
}

uint32_t TzkSpeedPlugin::GetDownloadSpeed(const CPEER::TzkFileId& key) const {
    return Rate(key, &FileMeters::m_Received);
}

uint32_t TzkSpeedPlugin::GetUploadSpeed(const CPEER::TzkFileId& key) const {
    return Rate(key, &FileMeters::m_Sent);
}

uint32_t TzkSpeedPlugin::GetTotalDownloadSpeed() const {
    return TotalRate(&FileMeters::m_Received);
}

uint32_t TzkSpeedPlugin::GetTotalUploadSpeed() const {
    return TotalRate(&FileMeters::m_Sent);
}

} // namespace NETWORK
} // namespace TZK
