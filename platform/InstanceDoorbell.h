#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {

// How a second start reaches the running instance: the instance listens on a Unix socket (one
// only its user can reach, in the folder of its instance mark); a second start rings it, and
// the instance brings its window back. Thread rules: Listen and the destructor on the owner's
// thread; `onRing` runs on the doorbell's own thread and must only hand the ring on.
class InstanceDoorbell {
public:
    // Listens at `path` (replacing a stale socket there); null when that is not possible.
    static std::unique_ptr<InstanceDoorbell> Listen(const std::string& path,
                                                    std::function<void()> onRing);
    // Stops listening, joins the thread and removes the socket.
    ~InstanceDoorbell();
    InstanceDoorbell(const InstanceDoorbell&) = delete;
    InstanceDoorbell& operator=(const InstanceDoorbell&) = delete;

private:
    InstanceDoorbell(int socket, int wake[2], std::string path, std::function<void()> onRing);
    void Run();

    int m_socket;
    int m_wake[2];
    std::string m_path;
    std::function<void()> m_onRing;
    std::thread m_thread;
};

// Rings the doorbell at `path`; false when no instance listens there.
bool RingInstanceDoorbell(const std::string& path);

} // namespace platform
