#pragma once

#include <cstdint>

namespace TZK {
namespace NETWORK {

// NAT type of an engine as its NAT check found it (16-bit codes on the wire).
constexpr uint16_t NAT_TYPE_UNKNOWN = 0;
constexpr uint16_t NAT_TYPE_CONE = 10;
constexpr uint16_t NAT_TYPE_SYMMETRIC = 11;
constexpr uint16_t NAT_TYPE_NONE = 12;

} // namespace NETWORK
} // namespace TZK
