/*
 * Keeps one UI thread's timers in an unsorted vector and finds the earliest one by scanning it
 * each time. Set replaces any timer with the same window and id, and stamps it with a rising order
 * number that breaks ties. PopDue takes the earliest entry due at or before now and re-arms it in
 * place rather than removing it, so a timer stays until Kill or KillAll. NextDue reports the
 * earliest due time without changing anything.
 */
#include "ui/platform/TimerSet.h"

#include <algorithm>

namespace BrimbleUI::ws {

void TimerSet::Set(WindowId window, uintptr_t id, uint32_t periodMs, uint64_t nowMs) {
    // Killing first means a repeated id restarts the timer instead of adding a second entry, and
    // its fresh order puts it after others due at the same time.
    Kill(window, id);
    // A period of 0 becomes 1 so that re-arming always moves due forward: set at 100 with 0 ms, it
    // first falls due at 101.
    const uint32_t period = std::max<uint32_t>(periodMs, 1);
    m_entries.push_back({window, id, period, nowMs + period, m_nextOrder++});
}

bool TimerSet::Kill(WindowId window, uintptr_t id) {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return e.window == window && e.id == id; });
    if (it == m_entries.end()) {
        return false;
    }
    m_entries.erase(it);
    return true;
}

void TimerSet::KillAll(WindowId window) {
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [&](const Entry& e) { return e.window == window; }),
                    m_entries.end());
}

bool TimerSet::Exists(WindowId window, uintptr_t id) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& e) { return e.window == window && e.id == id; });
}

std::optional<uint64_t> TimerSet::NextDue() const {
    if (m_entries.empty()) {
        return std::nullopt;
    }
    return std::min_element(m_entries.begin(), m_entries.end(),
                            [](const Entry& a, const Entry& b) { return a.due < b.due; })
        ->due;
}

std::optional<TimerSet::Fired> TimerSet::PopDue(uint64_t nowMs) {
    Entry* best = nullptr;
    for (auto& e : m_entries) {
        if (e.due <= nowMs &&
            (!best || e.due < best->due || (e.due == best->due && e.order < best->order))) {
            best = &e;
        }
    }
    if (!best) {
        return std::nullopt;
    }
    // Re-armed from nowMs, not from the old due: due at 100 with period 10 and popped at 135, it
    // next falls due at 145, with no catch-up ticks for 110 to 130.
    best->due = nowMs + best->period;
    return Fired{best->window, best->id};
}

} // namespace BrimbleUI::ws
