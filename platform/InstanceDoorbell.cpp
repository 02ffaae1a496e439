/*
 * Lets a later instance notify a running one through a Unix stream socket at a filesystem path.
 * The listener binds the path, and a background thread polls the socket together with a wake pipe.
 * Each accepted connection is closed at once and reported through onRing. RingInstanceDoorbell
 * only connects. The destructor writes to the pipe to stop the thread, joins it, then closes the
 * descriptors and removes the socket file.
 */
#include "platform/InstanceDoorbell.h"

#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

bool Address(const std::string& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating null, so a path as long as the field is rejected.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

std::unique_ptr<InstanceDoorbell> InstanceDoorbell::Listen(const std::string& path,
                                                           std::function<void()> onRing) {
    sockaddr_un address{};
    if (!Address(path, address)) {
        return nullptr;
    }
    // Non-blocking, so an accept after a wake-up with no pending connection fails instead of
    // stalling the loop.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return nullptr;
    }
    // Only the instance mark's holder gets here, so a socket left at the path is stale.
    unlink(path.c_str());
    // Mask 0077 during bind makes the socket file owner-only, so only the same user can connect.
    const mode_t previous = umask(0077);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    umask(previous);
    int wake[2] = {-1, -1};
    if (!bound || listen(fd, 4) != 0 || pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceDoorbell>(
        new InstanceDoorbell(fd, wake, path, std::move(onRing)));
}

InstanceDoorbell::InstanceDoorbell(int socket, int wake[2], std::string path,
                                   std::function<void()> onRing)
    : m_socket(socket), m_wake{wake[0], wake[1]}, m_path(std::move(path)),
      m_onRing(std::move(onRing)) {
    // The thread starts last, after every member it reads is set.
    m_thread = std::thread([this] { Run(); });
}

InstanceDoorbell::~InstanceDoorbell() {
    (void)!write(m_wake[1], "x", 1);
    // Joining before closing ensures the thread never polls a closed descriptor.
    m_thread.join();
    close(m_socket);
    close(m_wake[0]);
    close(m_wake[1]);
    unlink(m_path.c_str());
}

void InstanceDoorbell::Run() {
    for (;;) {
        pollfd fds[2] = {{m_socket, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        // The wake pipe is checked first, so shutdown wins even when a connection is pending.
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        const int client = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            close(client);
            // No data is exchanged; the connection itself is the ring, and onRing runs on the
            // doorbell thread.
            m_onRing();
        }
    }
}

bool RingInstanceDoorbell(const std::string& path) {
    sockaddr_un address{};
    if (!Address(path, address)) {
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const bool rung =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    // False when nothing listens at the path or the path is too long for a socket address.
    return rung;
}

} // namespace platform
