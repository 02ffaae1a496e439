/*
 * Lists the hardware addresses of the machine's network interfaces from a sysfs-style folder with
 * one subfolder per interface. Each subfolder's "address" file is parsed as a MAC, and unreadable
 * or all-zero addresses are skipped. The rest are sorted by the "ifindex" value, then by name, and
 * repeats are dropped. AdapterAddressText joins the result into one string.
 */
#include "platform/AdapterAddresses.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

bool ParseMac(const std::string& text, MacAddress& mac) {
    unsigned bytes[6];
    char tail = 0;
    // At least six fields are required; a seventh matched character is accepted, so text after the
    // sixth byte does not reject the line.
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &bytes[0], &bytes[1], &bytes[2],
                    &bytes[3], &bytes[4], &bytes[5], &tail) < 6) {
        return false;
    }
    for (size_t i = 0; i < mac.size(); ++i) {
        mac[i] = static_cast<uint8_t>(bytes[i]);
    }
    return true;
}

int ReadIfIndex(const std::filesystem::path& device) {
    std::ifstream in(device / "ifindex");
    int index = 0;
    // A missing or unreadable ifindex gives 0, which sorts that interface first.
    return (in >> index) ? index : 0;
}

} // namespace

std::vector<MacAddress> AdapterAddresses(const std::string& sysClassNet) {
    struct Interface {
        int index;
        std::string name;
        MacAddress mac;
    };
    std::vector<Interface> interfaces;
    // Passing an error code makes a missing or unreadable folder yield an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sysClassNet, ec)) {
        std::ifstream in(entry.path() / "address");
        std::string text;
        MacAddress mac{};
        if (!std::getline(in, text) || !ParseMac(text, mac)) {
            continue;
        }
        if (std::all_of(mac.begin(), mac.end(), [](uint8_t b) { return b == 0; })) {
            continue;  // loopback and tunnels have no hardware address
        }
        interfaces.push_back({ReadIfIndex(entry.path()), entry.path().filename().string(), mac});
    }
    std::sort(interfaces.begin(), interfaces.end(), [](const Interface& a, const Interface& b) {
        // The name breaks ties between equal indexes, so the order does not depend on directory
        // iteration.
        return a.index != b.index ? a.index < b.index : a.name < b.name;
    });
    std::vector<MacAddress> addresses;
    for (const auto& interface : interfaces) {
        // Only the first occurrence in sorted order is kept, so an address shared by two
        // interfaces is listed under the lower index.
        if (std::find(addresses.begin(), addresses.end(), interface.mac) == addresses.end()) {
            addresses.push_back(interface.mac);
        }
    }
    return addresses;
}

std::string AdapterAddressText(const std::vector<MacAddress>& addresses) {
    std::string text;
    for (const auto& mac : addresses) {
        // Seventeen characters plus the terminating null fill the 18-byte buffer exactly.
        char buffer[18];
        std::snprintf(buffer, sizeof(buffer), "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1],
                      mac[2], mac[3], mac[4], mac[5]);
        text += buffer;
    }
    return text;
}

} // namespace platform
