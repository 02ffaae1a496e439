#pragma once

#include <chrono>
#include <functional>
#include <string>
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

} // namespace testsupport
