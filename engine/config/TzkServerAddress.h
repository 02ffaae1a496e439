#pragma once

#include <cstdint>
#include <string>

namespace TZK {
namespace CPEER {

// An IPv4 server address (tracker, NAT-check server) as read from Server.xml.
struct TzkServerAddress {
    uint32_t m_nIP = 0;   // network byte order
    uint16_t m_nPort = 0; // host byte order

    // "a.b.c.d:port"
    std::string ToString() const;
    bool operator==(const TzkServerAddress& other) const {
        return m_nIP == other.m_nIP && m_nPort == other.m_nPort;
    }
};

// Reads a dotted IPv4 address, "localhost" or a host name (its first IPv4 address) into
// nIP (network byte order); false when none can be found.
bool ResolveServerIP(const std::string& strHost, uint32_t& nIP);

} // namespace CPEER
} // namespace TZK
