#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using MacAddress = std::array<uint8_t, 6>;

// The hardware addresses of the machine's network interfaces, in interface order, without
// loopback, all-zero addresses and repeats. `sysClassNet` is the folder to read; tests point
// it at a fixture.
std::vector<MacAddress> AdapterAddresses(const std::string& sysClassNet = "/sys/class/net");

// Each address as "%02x:%02x:%02x:%02x:%02x:%02x", concatenated without separator.
std::string AdapterAddressText(const std::vector<MacAddress>& addresses);

} // namespace platform
