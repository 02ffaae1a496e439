/*
 * Converts IPv4 addresses between dotted text and the stored network-order form.
 */
#include "net/messages/TzkNetAddress.h"

#include <arpa/inet.h>

namespace TZK {
namespace NETWORK {

bool TzkNetAddress::Parse(const std::string& ip, uint16_t port, TzkNetAddress& out) {
    in_addr parsed{};
    if (inet_pton(AF_INET, ip.c_str(), &parsed) != 1) {
        return false;
    }
    // s_addr is already in network order, as the constructor expects.
    out = TzkNetAddress(parsed.s_addr, port);
    return true;
}

std::string TzkNetAddress::ToString() const {
    if (IsUnassigned()) {
        return "UNASSIGNED_SYSTEM_ADDRESS";
    }
    in_addr address{};
    address.s_addr = m_nBinaryAddress;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof(text));
    return std::string(text) + ":" + std::to_string(m_nPort);
}

} // namespace NETWORK
} // namespace TZK
