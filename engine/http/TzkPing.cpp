/*
 * Measures round trips to one host by ICMP echo. PingFast resolves the name, opens a datagram echo
 * socket or else a raw one, then sends kRequests requests one after another, each built by
 * BuildRequest and awaited by AwaitReply until its own deadline. Answers update the maximum,
 * minimum and sample list, which build up until Reset, and the average is recomputed over all
 * samples. Cancel wakes a waiting poll through an eventfd and sets a flag that makes every later
 * probe fail.
 */
#include "http/TzkPing.h"

#include "core/TzkLog.h"

#include <cerrno>
#include <cstring>
#include <numeric>

#include <netdb.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace TZK {
namespace NETWORK {

using TZK::CORE::WriteLog;

namespace {

constexpr const char* kPingName = "TZK::NETWORK::TzkPing::PingFast";
constexpr int kTimeToLive = 128;

// RFC 1071 Internet checksum.
uint16_t InternetChecksum(const uint8_t* pData, size_t nLength) {
    uint32_t nSum = 0;
    for (size_t i = 0; i + 1 < nLength; i += 2) {
        // Adds the data as big-endian 16-bit words; an odd last byte counts as the high byte of a
        // word whose low byte is zero.
        nSum += static_cast<uint32_t>(pData[i] << 8 | pData[i + 1]);
    }
    if (nLength % 2 != 0) {
        nSum += static_cast<uint32_t>(pData[nLength - 1] << 8);
    }
    // Folds carries back into the low 16 bits until none remain; the complement of that sum is the
    // checksum.
    while (nSum >> 16 != 0) {
        nSum = (nSum & 0xFFFF) + (nSum >> 16);
    }
    return static_cast<uint16_t>(~nSum);
}

void PutBigEndian16(uint8_t* pTarget, uint16_t nValue) {
    pTarget[0] = static_cast<uint8_t>(nValue >> 8);
    pTarget[1] = static_cast<uint8_t>(nValue);
}

uint16_t GetBigEndian16(const uint8_t* pSource) {
    return static_cast<uint16_t>(pSource[0] << 8 | pSource[1]);
}

uint32_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count());
}

// Echo request: type, code, checksum, identifier, sequence (network order); IPv4 adds a 32-bit
// time stamp; then the data bytes.
std::vector<uint8_t> BuildRequest(int nFamily, uint16_t nIdentifier, uint16_t nSequence) {
    const bool bV4 = nFamily == AF_INET;
    // IPv4 requests are 12 + 32 = 44 bytes, IPv6 ones 8 + 32 = 40; zero-filled, so the checksum
    // field is still zero when the sum is taken.
    std::vector<uint8_t> request(bV4 ? 12 + TzkPing::kDataBytes : 8 + TzkPing::kDataBytes, 0);
    request[0] = bV4 ? ICMP_ECHO : ICMP6_ECHO_REQUEST;
    PutBigEndian16(&request[4], nIdentifier);
    PutBigEndian16(&request[6], nSequence);
    if (bV4) {
        const auto nStamp = static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count());
        // Low 32 bits of the steady clock in milliseconds, in host byte order; AwaitReply matches
        // replies without it.
        std::memcpy(&request[8], &nStamp, sizeof(nStamp));
        std::memset(&request[12], 'E', TzkPing::kDataBytes);
        // The kernel fills in the checksum for ICMPv6 sockets, not for raw IPv4 ones.
        PutBigEndian16(&request[2], InternetChecksum(request.data(), request.size()));
    } else {
        std::memset(&request[8], '$', TzkPing::kDataBytes);
    }
    return request;
}

} // namespace

struct TzkPing::Destination {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

// The identifier is the process id cut to 16 bits and only matters on raw sockets. If eventfd
// fails, m_cancelFd is -1, which poll ignores, leaving the flag alone to cancel.
TzkPing::TzkPing()
    : m_nIdentifier(static_cast<uint16_t>(getpid())),
      m_cancelFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TzkPing::~TzkPing() {
    if (m_cancelFd >= 0) {
        close(m_cancelFd);
    }
}

void TzkPing::Reset() {
    m_nMaximum = 0;
    m_nMinimum = 1000;
    m_nAverage = 0;
    m_roundTrips.clear();
}

// The flag stops probes not yet started; the write makes the eventfd readable, and as nothing
// reads it back, every later AwaitReply returns -1 at once. The write's result is ignored.
void TzkPing::Cancel() {
    m_bCancelled.store(true);
    if (m_cancelFd >= 0) {
        const uint64_t nOne = 1;
        (void)!write(m_cancelFd, &nOne, sizeof(nOne));
    }
}

bool TzkPing::Resolve(const char* szDestination, Destination& destination) {
    addrinfo hints{};
    // AF_UNSPEC until a name has resolved, then the family PingFast stored, so a later name with
    // no address in that family fails.
    hints.ai_family = m_nFamily;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* pResult = nullptr;
    const int nError = getaddrinfo(szDestination, nullptr, &hints, &pResult);
    // Only the first result is used; the socket type keeps each address from being listed once per
    // type.
    if (nError != 0 || pResult == nullptr) {
        WriteLog("%s , Invalid address %s, getaddrinfo failed: %d",
                 "TZK::NETWORK::TzkPing::ResolveAddress", szDestination, nError);
        return false;
    }
    std::memcpy(&destination.address, pResult->ai_addr, pResult->ai_addrlen);
    destination.length = pResult->ai_addrlen;
    destination.family = pResult->ai_family;
    freeaddrinfo(pResult);
    return true;
}

int TzkPing::OpenSocket(int nFamily, bool& bRaw) const {
    const int nProtocol = nFamily == AF_INET ? int{IPPROTO_ICMP} : int{IPPROTO_ICMPV6};
    bRaw = false;
    // The datagram echo socket needs no privilege where the system allows it; a raw socket is
    // tried only when that fails.
    int nSocket = socket(nFamily, SOCK_DGRAM | SOCK_CLOEXEC, nProtocol);
    if (nSocket < 0) {
        bRaw = true;
        nSocket = socket(nFamily, SOCK_RAW | SOCK_CLOEXEC, nProtocol);
    }
    if (nSocket >= 0) {
        if (nFamily == AF_INET) {
            // TTL for IPv4 or hop limit for IPv6, both 128; a failure here is ignored.
            setsockopt(nSocket, IPPROTO_IP, IP_TTL, &kTimeToLive, sizeof(kTimeToLive));
        } else {
            setsockopt(nSocket, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &kTimeToLive,
                       sizeof(kTimeToLive));
        }
    }
    return nSocket;
}

bool TzkPing::PingFast(const char* szDestination) {
    if (szDestination == nullptr || m_bCancelled.load()) {
        return false;
    }
    Destination destination;
    if (!Resolve(szDestination, destination)) {
        WriteLog("%s , bad name : %s", kPingName, szDestination);
        return false;
    }
    // Stored so later Resolve calls ask for this family only.
    m_nFamily = destination.family;
    bool bRaw = false;
    const int nSocket = OpenSocket(destination.family, bRaw);
    if (nSocket < 0) {
        WriteLog("%s , socket failed: %d", kPingName, errno);
        return false;
    }
    uint16_t nIdentifier = m_nIdentifier;
    if (!bRaw) {
        // A datagram echo socket has its identifier chosen by the kernel: its local port.
        sockaddr_storage local{};
        socklen_t nLength = sizeof(local);
        if (getsockname(nSocket, reinterpret_cast<sockaddr*>(&local), &nLength) == 0) {
            nIdentifier = ntohs(local.ss_family == AF_INET
                                    ? reinterpret_cast<sockaddr_in*>(&local)->sin_port
                                    : reinterpret_cast<sockaddr_in6*>(&local)->sin6_port);
        }
    }

    uint32_t nLosses = 0;
    bool bFailed = false;
    uint16_t nLastSequence = 0;
    for (uint32_t i = 0; i < kRequests && !bFailed; ++i) {
        // Sequence numbers come from the steady clock in milliseconds cut to 16 bits; a reply
        // within the same millisecond leaves the clock unchanged, so the number is then bumped by
        // one to stay distinct.
        auto nSequence = static_cast<uint16_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count());
        if (i > 0 && nSequence == nLastSequence) {
            ++nSequence; // each request of a probe has its own sequence
        }
        nLastSequence = nSequence;
        const std::vector<uint8_t> request =
            BuildRequest(destination.family, nIdentifier, nSequence);
        const auto start = std::chrono::steady_clock::now();
        if (sendto(nSocket, request.data(), request.size(), 0,
                   reinterpret_cast<const sockaddr*>(&destination.address),
                   destination.length) < 0) {
            WriteLog("%s , sendto failed: %d", kPingName, errno);
            bFailed = true;
            break;
        }
        // Each reply has its own deadline of m_replyTimeout after its send, so a probe lasts at
        // most kRequests times that.
        switch (AwaitReply(nSocket, destination, bRaw, nSequence, start + m_replyTimeout)) {
        case 1: {
            const uint32_t nRoundTrip = MillisecondsSince(start);
            m_nMaximum = std::max(m_nMaximum, nRoundTrip);
            m_nMinimum = std::min(m_nMinimum, nRoundTrip);
            // A round trip under 1 ms still updates maximum and minimum but adds no sample, so it
            // stays out of the average.
            if (nRoundTrip != 0) {
                m_roundTrips.push_back(nRoundTrip);
            }
            break;
        }
        case 0:
            ++nLosses;
            break;
        default:
            // A failure or cancellation ends the loop; the remaining requests are never sent.
            bFailed = true;
            break;
        }
    }
    close(nSocket);
    // With no samples at all the previous average stands.
    if (!m_roundTrips.empty()) {
        // Integer mean over every sample since Reset, not just this probe's: 10, 20 and 31 give 61
        // / 3 = 20.
        m_nAverage = std::accumulate(m_roundTrips.begin(), m_roundTrips.end(), 0u) /
                     static_cast<uint32_t>(m_roundTrips.size());
    }
    // True when nothing failed and at least one reply arrived, e.g. three losses out of four still
    // succeed.
    return !bFailed && nLosses < kRequests;
}

int TzkPing::AwaitReply(int nSocket, const Destination& destination, bool bRaw,
                        uint16_t nSequence, std::chrono::steady_clock::time_point deadline) {
    const bool bV4 = destination.family == AF_INET;
    uint8_t buffer[65535];
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return 0;
        }
        pollfd fds[2] = {{nSocket, POLLIN, 0}, {m_cancelFd, POLLIN, 0}};
        const auto nWait =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        const int nReady = poll(fds, 2, static_cast<int>(nWait));
        if (nReady < 0) {
            // A signal interrupted poll; the remaining time is recomputed on the next pass.
            if (errno == EINTR) {
                continue;
            }
            WriteLog("%s , WaitForSingleObject failed: %d", kPingName, errno);
            return -1;
        }
        // Checked before the socket, so cancellation wins even when a reply is waiting.
        if ((fds[1].revents & POLLIN) != 0 || m_bCancelled.load()) {
            return -1;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            continue;
        }
        const ssize_t nGot = recv(nSocket, buffer, sizeof(buffer), 0);
        if (nGot <= 0) {
            continue;
        }
        size_t nOffset = 0;
        if (bRaw && bV4) {
            // Raw IPv4 sockets deliver the IP header too.
            nOffset = static_cast<size_t>(buffer[0] & 0x0F) * 4;
        }
        // The 8-byte ICMP header must follow in full, to read type, identifier and sequence.
        if (static_cast<size_t>(nGot) < nOffset + 8) {
            continue;
        }
        const uint8_t* pReply = buffer + nOffset;
        const uint8_t nEchoReply = bV4 ? ICMP_ECHOREPLY : ICMP6_ECHO_REPLY;
        // A datagram socket only ever receives replies to its own identifier.
        const bool bOurs = !bRaw || GetBigEndian16(pReply + 4) == m_nIdentifier;
        // Anything else, such as replies to earlier requests or other ICMP messages, is dropped
        // and the wait goes on until the deadline.
        if (pReply[0] == nEchoReply && bOurs && GetBigEndian16(pReply + 6) == nSequence) {
            return 1;
        }
    }
}

} // namespace NETWORK
} // namespace TZK
