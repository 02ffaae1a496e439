#pragma once

#include "config/TzkFileId.h"
#include "core/TzkMutex.h"
#include "net/messages/TzkNetMsgBase.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>

namespace TZK {
namespace NETWORK {

// Piece data sent and received, per file key: running totals and the rate over the last few
// whole seconds. Only piece responses (0x410) and block responses (0x41F) carry piece data.
class TzkSpeedPlugin {
public:
    using Clock = std::function<uint64_t()>; // steady milliseconds
    // Seconds a rate is averaged over; the second still running does not count yet.
    static constexpr uint32_t kWindowSeconds = 4;

    // The clock defaults to the steady clock.
    explicit TzkSpeedPlugin(Clock clock = Clock());

    void CountReceived(const CPEER::TzkFileId& key, uint64_t nBytes);
    void CountSent(const CPEER::TzkFileId& key, uint64_t nBytes);
    // The piece data a message carries: the data of a successful piece response, the length of
    // a block response; other messages carry none.
    void CountReceived(const TzkNetMsgBase& msg);
    void CountSent(const TzkNetMsgBase& msg);

    uint64_t GetReceivedBytes(const CPEER::TzkFileId& key) const;
    uint64_t GetSentBytes(const CPEER::TzkFileId& key) const;
    // Bytes per second.
    uint32_t GetDownloadSpeed(const CPEER::TzkFileId& key) const;
    uint32_t GetUploadSpeed(const CPEER::TzkFileId& key) const;
    uint32_t GetTotalDownloadSpeed() const;
    uint32_t GetTotalUploadSpeed() const;

private:
    // One direction of one file: a total and one bucket per second of the window.
    struct Meter {
        uint64_t m_nTotal = 0;
        std::array<uint64_t, kWindowSeconds + 1> m_Bytes{};
        std::array<uint64_t, kWindowSeconds + 1> m_Second{};

        void Add(uint64_t nSecond, uint64_t nBytes);
        uint64_t WindowBytes(uint64_t nSecond) const;
    };
    struct FileMeters {
        Meter m_Received;
        Meter m_Sent;
    };

    // False when the message carries no piece data.
    static bool PieceData(const TzkNetMsgBase& msg, CPEER::TzkFileId& key, uint64_t& nBytes);
    uint64_t NowSecond() const { return m_Clock() / 1000; }
    uint32_t Rate(const CPEER::TzkFileId& key, Meter FileMeters::*pMeter) const;
    uint32_t TotalRate(Meter FileMeters::*pMeter) const;

    Clock m_Clock;
    mutable CORE::TzkMutex m_lock;
    std::map<CPEER::TzkFileId, FileMeters> m_Files;
};

} // namespace NETWORK
} // namespace TZK
