#pragma once

#include "http/TzkPingI.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

#include <sys/socket.h>

namespace TZK {
namespace NETWORK {

// Round-trip times to a host by ICMP echo (IPv4 and IPv6). Uses an unprivileged ICMP datagram
// socket where the system allows one, else a raw socket (which needs the right to open it);
// without either every probe fails. Only the ping thread calls PingFast.
class TzkPing : public TzkPingI {
public:
    static constexpr uint32_t kRequests = 4;
    static constexpr uint32_t kDataBytes = 32;
    static constexpr std::chrono::milliseconds kReplyTimeout{6000};

    TzkPing();
    ~TzkPing() override;
    TzkPing(const TzkPing&) = delete;
    TzkPing& operator=(const TzkPing&) = delete;

    void Reset() override;
    bool PingFast(const char* szDestination) override;
    uint32_t GetAverage() const override { return m_nAverage; }
    void Cancel() override;

    uint32_t GetMaximum() const { return m_nMaximum; }
    uint32_t GetMinimum() const { return m_nMinimum; }
    const std::vector<uint32_t>& GetRoundTrips() const { return m_roundTrips; }
    // How long each reply is awaited (kReplyTimeout unless a test says otherwise).
    void SetReplyTimeout(std::chrono::milliseconds timeout) { m_replyTimeout = timeout; }

private:
    struct Destination;
    bool Resolve(const char* szDestination, Destination& destination);
    int OpenSocket(int nFamily, bool& bRaw) const;
    // Waits for the echo reply of `nSequence`; 1 answered, 0 timed out, -1 failed or cancelled.
    int AwaitReply(int nSocket, const Destination& destination, bool bRaw, uint16_t nSequence,
                   std::chrono::steady_clock::time_point deadline);

    uint32_t m_nMaximum = 0;
    uint32_t m_nMinimum = 1000;
    uint32_t m_nAverage = 0;
    std::vector<uint32_t> m_roundTrips;
    std::chrono::milliseconds m_replyTimeout = kReplyTimeout;
    // The family of the first destination that resolved; later ones are looked up in it only.
    int m_nFamily = AF_UNSPEC;
    uint16_t m_nIdentifier;
    int m_cancelFd; // readable once Cancel has been called
    std::atomic<bool> m_bCancelled{false};
};

} // namespace NETWORK
} // namespace TZK
