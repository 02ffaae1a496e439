#include "DemoOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace brimbledemo {

namespace {

std::string DefaultSkin() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("skin.dat") : (program.parent_path() / "skin.dat").string();
}

std::optional<int> ParseMilliseconds(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < 0 || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace

const char* DemoUsage() {
    return "usage: brimble-demo [--skin PATH] [--screenshot FILE [--after MS]]\n"
           "  --skin PATH        skin package to show (default: skin.dat next to the program)\n"
           "  --screenshot FILE  write a PNG of the window as it looks MS milliseconds into the\n"
           "                     demo (default 0), then exit\n";
}

std::optional<DemoOptions> ParseDemoOptions(int argc, char** argv, std::string& error) {
    DemoOptions options;
    options.skin = DefaultSkin();
    bool afterGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "--help" || option == "-h") {
            error.clear();
            return std::nullopt;
        }
        if (option != "--skin" && option != "--screenshot" && option != "--after") {
            error = "unknown option " + std::string(option);
            return std::nullopt;
        }
        if (i + 1 >= argc) {
            error = std::string(option) + " needs a value";
            return std::nullopt;
        }
        const char* value = argv[++i];
        if (option == "--skin") {
            options.skin = value;
        } else if (option == "--screenshot") {
            options.screenshot = value;
        } else if (const std::optional<int> ms = ParseMilliseconds(value)) {
            options.afterMs = *ms;
            afterGiven = true;
        } else {
            error = "--after takes milliseconds, not " + std::string(value);
            return std::nullopt;
        }
    }
    if (afterGiven && options.screenshot.empty()) {
        error = "--after goes with --screenshot";
        return std::nullopt;
    }
    return options;
}

} // namespace brimbledemo
