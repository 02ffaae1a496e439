#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// Polls a condition until it holds or the deadline passes; tests never sleep for a fixed time.
template <typename Predicate>
bool WaitFor(Predicate&& condition, std::chrono::milliseconds deadline,
             std::chrono::milliseconds step = std::chrono::milliseconds(5)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return condition();
        }
        std::this_thread::sleep_for(step);
    }
    return true;
}

} // namespace testsupport
