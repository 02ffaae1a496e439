/*
 * Formats a stored IPv4 server address as text and turns a host string into an IPv4 address in
 * network byte order, trying "localhost", then dotted text, then a name lookup.
 */
#include "config/TzkServerAddress.h"

#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

namespace TZK {
namespace CPEER {

std::string TzkServerAddress::ToString() const {
    in_addr address{};
    address.s_addr = m_nIP;
    char szText[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, szText, sizeof(szText));
    return std::string(szText) + ":" + std::to_string(m_nPort);
}

bool ResolveServerIP(const std::string& strHost, uint32_t& nIP) {
    if (strHost.empty()) {
        return false;
    }
    if (strHost == "localhost") {
        nIP = htonl(INADDR_LOOPBACK);
        return true;
    }
    in_addr address{};
    if (inet_pton(AF_INET, strHost.c_str(), &address) == 1) {
        nIP = address.s_addr;
        return true;
    }
    // Limiting the lookup to AF_INET makes the first result a sockaddr_in, which is copied out
    // before freeaddrinfo releases the list.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(strHost.c_str(), nullptr, &hints, &result) != 0 || result == nullptr) {
        return false;
    }
    sockaddr_in first{};
    std::memcpy(&first, result->ai_addr, sizeof(first));
    freeaddrinfo(result);
    nIP = first.sin_addr.s_addr;
    return true;
}

} // namespace CPEER
} // namespace TZK
