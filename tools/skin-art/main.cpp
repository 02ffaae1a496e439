// quarrow-skin-art: draws the images of the downloader's skin.

#include "Preview.h"
#include "SkinImages.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

const char* const kHelp =
    "Usage: quarrow-skin-art [--output FOLDER] [--preview FILE] [--font-aliases FILE]\n"
    "\n"
    "Draws every image of the downloader's skin as PNG files, always with the same bytes for\n"
    "the same program and fonts.\n"
    "\n"
    "  -o, --output FOLDER    write the images into FOLDER (created when missing)\n"
    "  --preview FILE         write a picture of the main window with sample texts\n"
    "  --font-aliases FILE    load this fontconfig file first (the skin's font aliases,\n"
    "                         so the preview draws the skin's Chinese faces)\n"
    "  -h, --help             show this text\n";

struct Options {
    std::filesystem::path output;
    std::filesystem::path preview;
    std::filesystem::path fontAliases;
};

// Every option takes the next argument as its value, and a repeated option keeps its last value.
// Anything that is not one of the three options is an unknown argument, including a bare path.
bool Parse(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::filesystem::path* target = nullptr;
        if (argument == "-o" || argument == "--output") {
            target = &options.output;
        } else if (argument == "--preview") {
            target = &options.preview;
        } else if (argument == "--font-aliases") {
            target = &options.fontAliases;
        } else {
            error = "unknown argument " + argument;
            return false;
        }
        // An option in last place has no value, so `quarrow-skin-art --output` fails here.
        if (i + 1 >= argc) {
            error = argument + " needs a value";
            return false;
        }
        *target = argv[++i];
    }
    // At least one output is needed; --font-aliases alone would draw nothing.
    if (options.output.empty() && options.preview.empty()) {
        error = "nothing to do: give --output or --preview";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Help is looked for before parsing, so --help anywhere wins and exits 0, even beside
    // arguments that Parse would refuse.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        }
    }
    Options options;
    std::string error;
    if (!Parse(argc, argv, options, error)) {
        std::fprintf(stderr, "quarrow-skin-art: %s\nTry quarrow-skin-art --help.\n", error.c_str());
        // Exit code 2 marks a usage error; code 1 below marks a failure while loading fonts,
        // drawing or writing.
        return 2;
    }
    try {
        // fontconfig reads a relative name from its own configuration folder.
        const std::string aliases =
            options.fontAliases.empty() ? "" : std::filesystem::absolute(options.fontAliases);
        // The aliases are loaded into the current configuration before anything is drawn, so every
        // font lookup for the images and for the preview sees them. FcTrue makes fontconfig report
        // a file it cannot load.
        if (!aliases.empty() &&
            !FcConfigParseAndLoad(FcConfigGetCurrent(),
                                  reinterpret_cast<const FcChar8*>(aliases.c_str()), FcTrue)) {
            throw std::runtime_error("cannot load font aliases " + options.fontAliases.string());
        }
        // The images are written before the preview. An exception thrown while writing them ends
        // the run before the preview starts.
        if (!options.output.empty()) {
            skinart::RenderSkinImages(options.output);
        }
        if (!options.preview.empty()) {
            skinart::WritePreview(options.preview);
        }
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "quarrow-skin-art: %s\n", failure.what());
        return 1;
    }
}
