#pragma once

#include <cstdint>
#include <string>

namespace TZK {
namespace NETWORK {

// An IPv4 address and a port. On the wire it takes 6 bytes: the four address bytes in network
// order, then the port little-endian. The unassigned address (255.255.255.255:65535) stands for
// "not known yet" and, as a destination, for "every connection".
class TzkNetAddress {
public:
    TzkNetAddress() = default;
    // `networkOrderIp` as in `in_addr::s_addr`; `port` in host order.
    TzkNetAddress(uint32_t networkOrderIp, uint16_t port)
        : m_nBinaryAddress(networkOrderIp), m_nPort(port) {}

    // Dotted IPv4 text; false (and `out` untouched) for anything else.
    static bool Parse(const std::string& ip, uint16_t port, TzkNetAddress& out);

    bool IsUnassigned() const { return *this == TzkNetAddress(); }
    // "UNASSIGNED_SYSTEM_ADDRESS" or "a.b.c.d:port".
    std::string ToString() const;

    uint32_t m_nBinaryAddress = 0xFFFFFFFFu;
    uint16_t m_nPort = 0xFFFF;

    friend bool operator==(const TzkNetAddress& a, const TzkNetAddress& b) {
        return a.m_nBinaryAddress == b.m_nBinaryAddress && a.m_nPort == b.m_nPort;
    }
    friend bool operator!=(const TzkNetAddress& a, const TzkNetAddress& b) { return !(a == b); }
    friend bool operator<(const TzkNetAddress& a, const TzkNetAddress& b) {
        return a.m_nBinaryAddress != b.m_nBinaryAddress ? a.m_nBinaryAddress < b.m_nBinaryAddress
                                                        : a.m_nPort < b.m_nPort;
    }
};

} // namespace NETWORK
} // namespace TZK
