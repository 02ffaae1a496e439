#pragma once

// Process-wide map from window id to the queue of the thread that owns the window, so that any
// thread can post or send to a window by id. Ids are handed out once and never reused.

#include "ui/platform/CrossThreadQueue.h"

#include <memory>

namespace BrimbleUI::ws {

class WindowRegistry {
public:
    static WindowId Add(std::shared_ptr<CrossThreadQueue> queue);
    static void Remove(WindowId window);
    // Null when the window is gone.
    static std::shared_ptr<CrossThreadQueue> Find(WindowId window);
};

} // namespace BrimbleUI::ws
