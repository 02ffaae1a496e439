/*
 * Checks a test screenshot against a PNG kept in the source tree under QUARROW_SOURCE_DIR.
 * MatchesGolden loads the stored image as packed 0xRRGGBB pixels and counts pixels whose largest
 * channel gap exceeds the tolerance. It passes when that count stays within the allowance. On
 * failure it writes the screenshot and a marked-up difference image next to the build directory.
 * When BRIMBLE_UPDATE_GOLDEN is set, it only rewrites the stored image.
 */
#include "GoldenImage.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace uitest {

namespace {

// An unset variable yields an empty path, so the paths joined onto it become relative to the
// working directory.
std::filesystem::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::filesystem::path GoldenPath(const std::string& name) {
    return FromEnvironment("QUARROW_SOURCE_DIR") / "tests" / "ui" / "golden" / (name + ".png");
}

// Forces three channels, so any alpha in the file is dropped; each pixel is packed as 0x00RRGGBB,
// and width and height are written straight into the Screenshot.
bool Load(const std::filesystem::path& path, testsupport::Screenshot& image) {
    int channels = 0;
    unsigned char* rgb =
        stbi_load(path.string().c_str(), &image.width, &image.height, &channels, 3);
    if (rgb == nullptr) {
        return false;
    }
    const size_t count = static_cast<size_t>(image.width) * image.height;
    image.pixels.resize(count);
    for (size_t i = 0; i < count; ++i) {
        image.pixels[i] = static_cast<std::uint32_t>(rgb[i * 3]) << 16 |
                          static_cast<std::uint32_t>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    }
    stbi_image_free(rgb);
    return true;
}

int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int distance = 0;
    // Only the low three bytes are compared, and the result is the largest single-channel gap; for
    // example, 0x102030 against 0x152010 gives max(32, 0, 5) = 32.
    for (int shift = 0; shift <= 16; shift += 8) {
        distance = std::max(distance, std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                               static_cast<int>((b >> shift) & 0xFF)));
    }
    return distance;
}

} // namespace

::testing::AssertionResult MatchesGolden(const testsupport::Screenshot& picture,
                                         const std::string& name, int channelTolerance,
                                         int maxDifferentPixels) {
    const std::filesystem::path golden = GoldenPath(name);
    // Any value, even an empty one, turns on update mode, which reports success without comparing
    // anything.
    if (std::getenv("BRIMBLE_UPDATE_GOLDEN") != nullptr) {
        std::filesystem::create_directories(golden.parent_path());
        return picture.writePng(golden.string())
                   ? ::testing::AssertionSuccess() << "rewrote " << golden
                   : ::testing::AssertionFailure() << "cannot write " << golden;
    }
    testsupport::Screenshot expected;
    if (!Load(golden, expected)) {
        return ::testing::AssertionFailure() << "no golden image " << golden;
    }
    // The sizes must be equal before the loop below indexes both pixel arrays in step.
    if (picture.width != expected.width || picture.height != expected.height) {
        return ::testing::AssertionFailure()
               << name << " is " << picture.width << "x" << picture.height << ", the golden "
               << expected.width << "x" << expected.height;
    }
    testsupport::Screenshot difference = expected;
    int different = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        if (ChannelDistance(picture.pixels[i], expected.pixels[i]) > channelTolerance) {
            ++different;
            difference.pixels[i] = 0xFF0000;
        } else {
            // Faded, so that the red marks stand out.
            const std::uint32_t p = expected.pixels[i];
            // Shifting right by two and masking keeps bits from crossing into the next channel,
            // and adding 0x40 maps every channel into 0x40..0x7F; white becomes 0x7F7F7F and black
            // becomes 0x404040.
            difference.pixels[i] = ((p >> 2) & 0x3F3F3F) + 0x404040;
        }
    }
    if (different <= maxDifferentPixels) {
        return ::testing::AssertionSuccess();
    }
    // The output directory sits beside the binary directory, and lexically_normal folds the '..'
    // away.
    const std::filesystem::path out =
        (FromEnvironment("QUARROW_BIN_DIR") / ".." / "golden-diff").lexically_normal();
    std::filesystem::create_directories(out);
    picture.writePng((out / (name + "-actual.png")).string());
    difference.writePng((out / (name + "-diff.png")).string());
    return ::testing::AssertionFailure()
           << different << " pixels of " << name << " differ from " << golden << " (at most "
           << maxDifferentPixels << " may); see " << (out / (name + "-actual.png")) << " and "
           << (out / (name + "-diff.png"));
}

} // namespace uitest
