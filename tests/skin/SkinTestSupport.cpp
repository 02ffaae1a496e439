/*
 * Shared helpers for the skin tests. The build and source folders come from environment variables
 * set for the test run. Package entries are read back through the UI library's FileSystem reader,
 * and PNG bytes are decoded with stb_image into RGBA. One table holds the main window's control
 * rectangles, which both the dialog and the art tests check against.
 */
#include "SkinTestSupport.h"

#include "ui/resources/FileSystem.h"

#include <stb_image.h>

#include <cstdlib>
#include <stdexcept>

namespace skintest {

namespace {

std::filesystem::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // An unset or empty variable throws, so a run outside ctest fails with a message instead of
    // resolving paths against an empty folder.
    if (value == nullptr || *value == '\0') {
        throw std::runtime_error(std::string(name) + " is not set (run the tests through ctest)");
    }
    return value;
}

} // namespace

std::filesystem::path BinDir() {
    return FromEnvironment("QUARROW_BIN_DIR");
}
std::filesystem::path SourceDir() {
    return FromEnvironment("QUARROW_SOURCE_DIR");
}

std::optional<std::string> ReadEntry(const std::filesystem::path& package,
                                     const std::string& name) {
    // A fresh reader reopens the package on every call; failing to open it or to find the entry
    // gives nullopt.
    BrimbleUI::FileSystem reader;
    std::vector<char> data;
    if (!reader.Open(package.string()) || !reader.ReadFile(name, data)) {
        return std::nullopt;
    }
    return std::string(data.begin(), data.end());
}

std::optional<Pixels> DecodePng(const std::string& bytes) {
    Pixels pixels;
    int channels = 0;
    // Asking for 4 channels makes stb_image return RGBA whatever the file holds; channels receives
    // the file's own count and is not used.
    unsigned char* decoded = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                   static_cast<int>(bytes.size()), &pixels.width,
                                                   &pixels.height, &channels, 4);
    if (decoded == nullptr) {
        return std::nullopt;
    }
    // Width is widened to size_t before multiplying, so width × height × 4 is computed without int
    // overflow.
    pixels.rgba.assign(decoded, decoded + static_cast<size_t>(pixels.width) * pixels.height * 4);
    stbi_image_free(decoded);
    return pixels;
}

const std::vector<ControlPlace>& MainDialogControls() {
    // Built once, on the first call. Begin, Pause and Install share one rectangle, {202, 237, 292,
    // 267}.
    static const std::vector<ControlPlace> controls{
        {u"Path", u"Static", {31, 159, 462, 189}},
        {u"Browse", u"Button", {432, 161, 458, 187}},
        {u"Begin", u"Button", {202, 237, 292, 267}},
        {u"Pause", u"Button", {202, 237, 292, 267}},
        {u"Install", u"Button", {202, 237, 292, 267}},
        {u"Progress", u"Progress", {32, 197, 461, 211}},
        {u"DownloadSize", u"Static", {276, 212, 392, 234}},
        {u"DownloadSpeed", u"Static", {396, 212, 457, 234}},
        {u"VersionText", u"Static", {178, 131, 251, 156}},
        {u"Version", u"Static", {254, 131, 389, 156}},
        {u"Close", u"Button", {456, 71, 484, 99}},
        {u"Min", u"Button", {426, 71, 454, 95}},
        {u"InfoStc", u"Static", {32, 212, 272, 234}},
    };
    return controls;
}

} // namespace skintest
