#pragma once

#include <chrono>
#include <cstdint>

namespace testsupport {

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
uint16_t FreeTcpPort();
// A UDP port on 127.0.0.1 that nothing was bound to a moment ago.
uint16_t FreeUdpPort();
// True once something accepts TCP connections on 127.0.0.1:port, false at the deadline.
bool WaitForTcpListener(uint16_t port, std::chrono::milliseconds deadline);

} // namespace testsupport
