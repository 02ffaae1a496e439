/*
 * Parses the example programs' command line into DemoOptions and builds the matching usage text.
 * The default skin is resolved next to the running executable before any option is read, so --skin
 * just overwrites it. Parsing returns nothing with a reason in error, or with error cleared for
 * --help.
 */
#include "DemoOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace brimbledemo {

namespace {

std::string DefaultSkin(const char* name) {
    std::error_code error;
    // /proc/self/exe is the Linux link to the running binary; if it cannot be read, the bare name
    // is returned and is resolved against the working directory.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(name) : (program.parent_path() / name).string();
}

std::optional<int> ParseMilliseconds(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Rejects empty text, trailing characters, overflow, negatives and values above INT_MAX: "250"
    // gives 250, "250ms" stops at 'm' and "-5" is below zero.
    if (end == text || *end != '\0' || errno != 0 || value < 0 || value > INT_MAX) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

} // namespace

std::string DemoUsage(const char* program, const char* defaultSkin, const char* moment) {
    return std::string("usage: ") + program +
           " [--skin PATH] [--screenshot FILE [--after MS]]\n"
           "  --skin PATH        skin package to show (default: " +
           defaultSkin +
           " next to the program)\n"
           "  --screenshot FILE  write a PNG of the window as it looks MS milliseconds " +
           moment + " (default 0), then exit\n";
}

std::optional<DemoOptions> ParseDemoOptions(int argc, char** argv, const char* defaultSkin,
                                            std::string& error) {
    DemoOptions options;
    options.skin = DefaultSkin(defaultSkin);
    bool afterGiven = false;
    // Each recognised option takes one value, which the loop skips past; a repeated option keeps
    // its last value.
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
        // The value is read by incrementing i, so the loop's own ++i moves on to the next option.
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
    // Checked after the loop so the order of --after and --screenshot does not matter.
    if (afterGiven && options.screenshot.empty()) {
        error = "--after goes with --screenshot";
        return std::nullopt;
    }
    return options;
}

} // namespace brimbledemo
