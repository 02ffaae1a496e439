#pragma once

#include "BrimbleUI/BrimbleTypes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skintest {

// Where the build put the programs and skin.dat (QUARROW_BIN_DIR), and the sources.
std::filesystem::path BinDir();
std::filesystem::path SourceDir();

// The bytes of one entry of a skin package, read with the UI library's package reader; nothing
// when the package cannot be opened or has no such entry.
std::optional<std::string> ReadEntry(const std::filesystem::path& package, const std::string& name);

// Straight RGBA pixels of a decoded image, rows top-down.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* At(int x, int y) const { return &rgba[(y * width + x) * 4]; }
};
std::optional<Pixels> DecodePng(const std::string& bytes);

// The thirteen controls of the main window in creation order, with their element kind and the
// rectangle the layout gives them in the window's client coordinates.
struct ControlPlace {
    const char16_t* name;
    const char16_t* kind;
    BrimbleUI::RECT rect;
};
const std::vector<ControlPlace>& MainDialogControls();

} // namespace skintest
