/*
 * Holds the packer's help text and turns argv into PackOptions in one pass, so inputs keep their
 * command-line order. Parsing stops at the first error or at -h/--help, whichever comes first; an
 * unknown option placed before --help therefore gives Error. After the loop, an output and at
 * least one input are required.
 */
#include "PackOptions.h"

namespace skinpack {

std::string HelpText() {
    return "Usage: quarrow-skin-pack --output FILE [--plain] INPUT...\n"
           "\n"
           "Packs skin files (XML descriptions and images) into one skin package, the skin.dat\n"
           "that the UI library reads.\n"
           "\n"
           "Inputs, stored in the order given:\n"
           "  FILE               stored under its file name\n"
           "  FOLDER             its files, sorted by name, each under its file name;\n"
           "                     a folder may hold no subfolders\n"
           "  --entry NAME=FILE  FILE stored under NAME\n"
           "\n"
           "Options:\n"
           "  -o, --output FILE  the package to write (replaced only when packing succeeds)\n"
           "  --plain            write the package without gzip compression\n"
           "  -h, --help         show this text\n"
           "\n"
           "Entry names are 1 to 255 bytes without control characters and must differ ignoring\n"
           "case, as the reader matches them ignoring case. The same inputs always give the same\n"
           "bytes.\n";
}

ParseResult ParseArguments(int argc, const char* const* argv, PackOptions& options,
                           std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Computed before any value is consumed. Only the options that take a value use it.
        const bool hasValue = i + 1 < argc;
        if (argument == "-h" || argument == "--help") {
            return ParseResult::Help;
        }
        if (argument == "-o" || argument == "--output") {
            if (!hasValue) {
                error = argument + " needs a file";
                return ParseResult::Error;
            }
            // A repeated --output keeps the last file.
            options.output = argv[++i];
        } else if (argument == "--plain") {
            options.compressed = false;
        } else if (argument == "--entry") {
            // A missing value becomes an empty string, which the check below refuses just like a
            // malformed value.
            const std::string value = hasValue ? argv[++i] : "";
            const std::size_t equals = value.find('=');
            // The name ends at the first '=', so a name cannot hold '=' but a file path can:
            // "skin.xml=out/a=b.xml" gives name "skin.xml" and file "out/a=b.xml". Both "=f" and
            // "n=" are refused.
            if (equals == std::string::npos || equals == 0 || equals + 1 == value.size()) {
                error = "--entry needs NAME=FILE";
                return ParseResult::Error;
            }
            options.inputs.push_back(PackInput{value.substr(equals + 1), value.substr(0, equals)});
        } else if (argument.size() > 1 && argument[0] == '-') {
            error = "unknown option " + argument;
            return ParseResult::Error;
        } else {
            options.inputs.push_back(PackInput{argument, ""});
        }
    }
    if (options.output.empty()) {
        error = "no output file (--output)";
        return ParseResult::Error;
    }
    if (options.inputs.empty()) {
        error = "no inputs";
        return ParseResult::Error;
    }
    return ParseResult::Run;
}

} // namespace skinpack
