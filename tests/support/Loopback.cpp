#include "Loopback.h"

#include "WaitFor.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

sockaddr_in LoopbackAddress(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

uint16_t FreePort(int type) {
    const int fd = socket(AF_INET, type, 0);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "socket");
    }
    // Port 0 lets the kernel pick an unused port, and getsockname writes that choice back into
    // address.
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::system_error(errno, std::generic_category(), "bind");
    }
    close(fd);
    return ntohs(address.sin_port);
}

} // namespace

uint16_t FreeTcpPort() { return FreePort(SOCK_STREAM); }

uint16_t FreeUdpPort() { return FreePort(SOCK_DGRAM); }

bool WaitForTcpListener(uint16_t port, std::chrono::milliseconds deadline) {
    return WaitFor(
        [port] {
            // A new socket is made for every poll, since a socket whose connect failed cannot be
            // reused for another try.
            const int fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = LoopbackAddress(port);
            const bool connected =
                connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
            close(fd);
            return connected;
        },
        deadline, std::chrono::milliseconds(10));
}

} // namespace testsupport
