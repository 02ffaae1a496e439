#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace skinpack {

// One command-line input: a file or a folder, or a file stored under a name of its own.
struct PackInput {
    std::filesystem::path path;
    std::string name; // empty: the file names on disk are the entry names
};

struct PackOptions {
    std::filesystem::path output;
    bool compressed = true;
    std::vector<PackInput> inputs;
};

enum class ParseResult { Run, Help, Error };

ParseResult ParseArguments(int argc, const char* const* argv, PackOptions& options,
                           std::string& error);
std::string HelpText();

} // namespace skinpack
