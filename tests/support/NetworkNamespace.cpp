#include "NetworkNamespace.h"

#include "WaitFor.h"

#include <csignal>
#include <cstdlib>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

int RunInNetworkNamespace(const std::vector<std::string>& ipCommands,
                          const std::function<int()>& body, std::chrono::milliseconds deadline) {
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        if (unshare(CLONE_NEWNET) != 0) {
            _exit(kNamespacesUnavailable);
        }
        if (std::system("ip link set lo up") != 0) {
            _exit(kNamespacesUnavailable);
        }
        for (const std::string& command : ipCommands) {
            if (std::system(("ip " + command).c_str()) != 0) {
                _exit(kNamespacesUnavailable);
            }
        }
        _exit(body());
    }
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline,
                               std::chrono::milliseconds(5));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
