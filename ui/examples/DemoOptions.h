#pragma once

#include <optional>
#include <string>

namespace brimbledemo {

struct DemoOptions {
    // The skin package; skin.dat next to the program unless --skin names another.
    std::string skin;
    // With --screenshot: the PNG to write of the window as it looks `afterMs` into the demo, after
    // which the program ends.
    std::string screenshot;
    int afterMs = 0;
};

// The options of the command line, or nothing (with the reason in `error`; empty for --help).
std::optional<DemoOptions> ParseDemoOptions(int argc, char** argv, std::string& error);

const char* DemoUsage();

} // namespace brimbledemo
