#pragma once

// The timers of one UI thread: (window, id) pairs with a period, kept apart from any clock so
// the ordering rules can be checked without waiting.

#include "ui/platform/Types.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace BrimbleUI::ws {

class TimerSet {
public:
    struct Fired {
        WindowId window = 0;
        uintptr_t id = 0;
    };

    // Starts or restarts the timer; first due at now + period (period at least 1 ms).
    void Set(WindowId window, uintptr_t id, uint32_t periodMs, uint64_t nowMs);
    bool Kill(WindowId window, uintptr_t id);
    void KillAll(WindowId window);
    bool Exists(WindowId window, uintptr_t id) const;
    // When the earliest timer is due; nothing without timers.
    std::optional<uint64_t> NextDue() const;
    // The timer due earliest at nowMs (ties: the one set first), re-armed for nowMs + period:
    // a thread that fell behind gets one tick per timer, not a burst.
    std::optional<Fired> PopDue(uint64_t nowMs);

private:
    struct Entry {
        WindowId window;
        uintptr_t id;
        uint32_t period;
        uint64_t due;
        uint64_t order; // when it was set, for ties
    };
    std::vector<Entry> m_entries;
    uint64_t m_nextOrder = 0;
};

} // namespace BrimbleUI::ws
