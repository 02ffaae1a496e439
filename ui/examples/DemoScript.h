#pragma once

#include <cstdint>
#include <string>

namespace brimbledemo {

// What the main window shows at one moment of the demo: the states a real download goes
// through, one after the other, over and over.
struct DemoScene {
    enum class Action { Begin, Pause, Install };

    std::u16string path;
    std::u16string info;
    std::u16string size;
    std::u16string speed;
    std::u16string version;
    int progress = 0; // percent
    // The one of the three stacked buttons that is shown, and whether it can be clicked.
    Action shown = Action::Begin;
    bool actionEnabled = false;
    bool browseEnabled = true;
};

// The scene `elapsedMs` milliseconds into the demo.
DemoScene SceneAt(std::uint64_t elapsedMs);

} // namespace brimbledemo
