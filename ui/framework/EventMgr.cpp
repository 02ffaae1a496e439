/*
 * Keeps a map from event name to listener list behind one recursive mutex. RegisterEvent adds an
 * empty list, and AddListener appends a listener once. FireEvent calls the listeners in order
 * while holding the lock. m_firing is a stack of names being fired; while it is non-empty,
 * RemoveListener blanks entries instead of erasing them, and each firing drops the blanks when it
 * ends.
 */
#include "ui/framework/EventMgr.h"

#include <algorithm>

namespace BrimbleUI {

int CEventMgr::RegisterEvent(const char16_t* name) {
    if (name == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // emplace leaves an existing name untouched, so registering twice keeps its listeners and
    // still returns 1.
    m_events.emplace(name, std::vector<IEventListener*>{});
    return 1;
}

int CEventMgr::UnregisterEvent(const char16_t* name) {
    if (name != nullptr) {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        m_events.erase(name);
    }
    // Returns 0 whether or not the event existed.
    return 0;
}

int CEventMgr::AddListener(const char16_t* name, IEventListener* listener) {
    if (name == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const auto event = m_events.find(name);
    if (event == m_events.end()) {
        return 0;
    }
    std::vector<IEventListener*>& listeners = event->second;
    // A listener already present is not added twice, and the call still returns 1.
    if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) {
        listeners.push_back(listener);
    }
    return 1;
}

int CEventMgr::RemoveListener(const char16_t* name, IEventListener* listener) {
    if (name == nullptr || listener == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const auto event = m_events.find(name);
    if (event == m_events.end()) {
        return 0;
    }
    std::vector<IEventListener*>& listeners = event->second;
    const auto entry = std::find(listeners.begin(), listeners.end(), listener);
    if (entry != listeners.end()) {
        // A firing in progress walks the list by index: blank the entry rather than shift it.
        if (m_firing.empty()) {
            listeners.erase(entry);
        } else {
            *entry = nullptr;
        }
    }
    // Returns 0 whether or not a listener was removed.
    return 0;
}

int CEventMgr::FireEvent(const char16_t* name, WPARAM wParam, LPARAM lParam) {
    if (name == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    const std::u16string event = name;
    if (m_events.count(event) == 0) {
        return 0;
    }
    // A firing of any event makes removals blank their entries rather than erase them.
    m_firing.push_back(event);
    // Listeners may unregister the event or add listeners meanwhile: look it up every time.
    for (size_t index = 0;; ++index) {
        const auto found = m_events.find(event);
        // The size is checked again at each step, so listeners appended during the firing are
        // called in the same pass. The loop stops if the event is unregistered.
        if (found == m_events.end() || index >= found->second.size()) {
            break;
        }
        if (IEventListener* listener = found->second[index]) {
            listener->OnEvent(name, wParam, lParam);
        }
    }
    const auto found = m_events.find(event);
    if (found != m_events.end()) {
        auto& listeners = found->second;
        // The blanks left by removals during this firing are dropped once it ends.
        listeners.erase(std::remove(listeners.begin(), listeners.end(), nullptr), listeners.end());
    }
    m_firing.pop_back();
    // Returns 0 both after a firing and for an unknown event.
    return 0;
}

} // namespace BrimbleUI
