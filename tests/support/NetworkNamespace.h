#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Runs `body` in a forked child inside a new, empty network namespace (only loopback, brought
// up), after the given `ip` commands have set it up (e.g. "link add d0 type dummy"). Nothing the
// body sends can leave the namespace. Returns the body's result, 77 when namespaces are not
// available here (not root), or -1 when the child crashed or overran the deadline (it is killed).
int RunInNetworkNamespace(const std::vector<std::string>& ipCommands,
                          const std::function<int()>& body,
                          std::chrono::milliseconds deadline = std::chrono::seconds(30));

constexpr int kNamespacesUnavailable = 77;

// A named network namespace the test makes (ip netns add), for processes that run in it side by
// side (servers, a client). When the object goes away every process in it is killed and the
// namespace deleted, with its interfaces. Made only as root: check Available() first.
class NamedNetworkNamespace {
public:
    static bool Available();

    explicit NamedNetworkNamespace(std::string name);
    ~NamedNetworkNamespace();
    NamedNetworkNamespace(const NamedNetworkNamespace&) = delete;
    NamedNetworkNamespace& operator=(const NamedNetworkNamespace&) = delete;

    const std::string& name() const { return m_name; }
    bool ok() const { return m_ok; }
    // argv run inside the namespace.
    std::vector<std::string> Wrap(const std::vector<std::string>& argv) const;
    // Runs a shell command line inside the namespace; true when it exits with 0.
    bool Run(const std::string& command) const;

private:
    std::string m_name;
    bool m_ok = false;
};

// A veth pair from one namespace to another, each end with an IPv4 address of a /24 ("10.1.2.1"
// and "10.1.2.2"), up; both ends go with their namespaces.
bool LinkNamespaces(const NamedNetworkNamespace& first, const std::string& firstAddress,
                    const NamedNetworkNamespace& second, const std::string& secondAddress,
                    const std::string& interfaceName);

} // namespace testsupport
