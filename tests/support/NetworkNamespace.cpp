/*
 * Isolates network tests in Linux network namespaces by running the ip tool through std::system.
 * RunInNetworkNamespace forks a child that unshares its network, configures it and exits with the
 * body's result, while the parent polls for that exit under a deadline. NamedNetworkNamespace
 * makes a persistent namespace by name, runs shell lines or wrapped argv inside it, and on
 * destruction kills its processes and deletes it; LinkNamespaces joins two of them with a veth
 * pair.
 */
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
        // Every setup failure in the child exits with kNamespacesUnavailable, not only a failed
        // unshare.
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
        // The body runs in the forked copy, so only its exit status reaches the parent, and only
        // the low 8 bits of its result.
        _exit(body());
    }
    int status = 0;
    // Polls every 5 ms without blocking; on timeout the child is killed and then reaped so it
    // leaves no zombie.
    const bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, deadline,
                               std::chrono::milliseconds(5));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// A shell command line whose outcome does not matter (clean-up of what may not exist).
void Attempt(const std::string& command) {
    const int nIgnored = std::system(command.c_str());
    static_cast<void>(nIgnored);
}

} // namespace

bool NamedNetworkNamespace::Available() {
    return geteuid() == 0 && std::system("ip netns list > /dev/null 2>&1") == 0;
}

NamedNetworkNamespace::NamedNetworkNamespace(std::string name) : m_name(std::move(name)) {
    // A namespace left behind under the same name is removed first, so the add below does not fail
    // on it.
    Attempt("ip netns del " + m_name + " > /dev/null 2>&1");
    m_ok = std::system(("ip netns add " + m_name).c_str()) == 0 && Run("ip link set lo up");
}

NamedNetworkNamespace::~NamedNetworkNamespace() {
    // SIGKILL goes to every pid still in the namespace before it is deleted; xargs -r runs nothing
    // when there are none.
    Attempt("ip netns pids " + m_name + " 2>/dev/null | xargs -r kill -9");
    Attempt("ip netns del " + m_name + " > /dev/null 2>&1");
}

std::vector<std::string> NamedNetworkNamespace::Wrap(const std::vector<std::string>& argv) const {
    std::vector<std::string> wrapped = {"ip", "netns", "exec", m_name};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

bool NamedNetworkNamespace::Run(const std::string& command) const {
    // The whole line goes to sh -c inside single quotes, so operators such as && in it also run
    // inside the namespace.
    return std::system(("ip netns exec " + m_name + " sh -c '" + command + "'").c_str()) == 0;
}

bool LinkNamespaces(const NamedNetworkNamespace& first, const std::string& firstAddress,
                    const NamedNetworkNamespace& second, const std::string& secondAddress,
                    const std::string& interfaceName) {
    // The second end is named after the first with a p appended, e.g. v0 and v0p; the && chain
    // stops at the first failing step.
    const std::string peer = interfaceName + "p";
    return std::system(("ip link add " + interfaceName + " netns " + first.name() +
                        " type veth peer name " + peer + " netns " + second.name())
                           .c_str()) == 0 &&
           first.Run("ip addr add " + firstAddress + "/24 dev " + interfaceName +
                     " && ip link set " + interfaceName + " up") &&
           second.Run("ip addr add " + secondAddress + "/24 dev " + peer + " && ip link set " +
                      peer + " up");
}

} // namespace testsupport
