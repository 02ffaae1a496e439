#pragma once

#include <optional>
#include <string>

namespace brimbledemo {

struct DemoOptions {
    // The skin package; skin.dat next to the program unless --skin names another.
    std::string skin;
    // With --screenshot: the PNG to write of the window as it looks `afterMs` after it opened,
    // after which the program ends.
    std::string screenshot;
    int afterMs = 0;
};

// The options of the command line of an example program whose skin package is `defaultSkin` next
// to the program unless --skin names another; nothing (with the reason in `error`; empty for
// --help) when they are wrong.
std::optional<DemoOptions> ParseDemoOptions(int argc, char** argv, const char* defaultSkin,
                                            std::string& error);

std::string DemoUsage(const char* program, const char* defaultSkin, const char* moment);

} // namespace brimbledemo
