/*
 * Hands out window ids from a counter that only rises, and maps each id to its owning thread's
 * queue under one mutex. Find returns a shared_ptr copy, so a caller keeps a usable queue even if
 * Remove erases the entry meanwhile.
 */
#include "ui/platform/WindowRegistry.h"

#include <mutex>
#include <unordered_map>

namespace BrimbleUI::ws {
namespace {

struct Registry {
    std::mutex mutex;
    std::unordered_map<WindowId, std::shared_ptr<CrossThreadQueue>> windows;
    WindowId nextId = 1;
};

Registry& TheRegistry() {
    // Never destroyed: windows may still be looked up by threads that outlive static destruction.
    static auto* registry = new Registry;
    return *registry;
}

} // namespace

WindowId WindowRegistry::Add(std::shared_ptr<CrossThreadQueue> queue) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // The counter starts at 1, leaving 0 for no window, and only increments, so an id is never
    // handed out twice.
    const WindowId id = r.nextId++;
    r.windows.emplace(id, std::move(queue));
    return id;
}

void WindowRegistry::Remove(WindowId window) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Erasing an id that is unknown or already removed does nothing.
    r.windows.erase(window);
}

std::shared_ptr<CrossThreadQueue> WindowRegistry::Find(WindowId window) {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.windows.find(window);
    return it == r.windows.end() ? nullptr : it->second;
}

} // namespace BrimbleUI::ws
