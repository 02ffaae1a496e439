// The art of the shipped skin: looks that differ where a person must tell them apart, a
// background that is solid under every control, and a build that always packs the same bytes.

#include "SkinTestSupport.h"

#include "ChildProcess.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using skintest::Pixels;

// The panel colour behind the buttons: what the looks are seen against.
constexpr double kBackdrop[3] = {40, 31, 26};

// Reads and decodes one image from the built skin.dat. A missing entry or a failed decode records
// a non-fatal failure and returns a 0 by 0 image.
Pixels PackagedImage(const std::string& name) {
    const auto bytes = skintest::ReadEntry(skintest::BinDir() / "skin.dat", name);
    if (!bytes) {
        ADD_FAILURE() << name << " is not in skin.dat";
        return {};
    }
    auto pixels = skintest::DecodePng(*bytes);
    if (!pixels) {
        ADD_FAILURE() << name << " is not a PNG";
        return {};
    }
    return *pixels;
}

// The pixel as seen over the backdrop.
std::array<double, 3> Seen(const Pixels& image, int x, int y) {
    // Blends straight RGBA over kBackdrop. A fully transparent pixel shows as {40, 31, 26}
    // whatever colour it stores, so the transparent areas of two looks compare as equal.
    const unsigned char* p = image.At(x, y);
    const double alpha = p[3] / 255.0;
    return {p[0] * alpha + kBackdrop[0] * (1 - alpha), p[1] * alpha + kBackdrop[1] * (1 - alpha),
            p[2] * alpha + kBackdrop[2] * (1 - alpha)};
}

// Mean difference per channel, 0 to 255.
double MeanDifference(const Pixels& a, const Pixels& b) {
    // Uses a's size for both images; callers assert that the sizes match first.
    double sum = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const auto pa = Seen(a, x, y);
            const auto pb = Seen(b, x, y);
            for (int c = 0; c < 3; ++c) {
                sum += std::abs(pa[c] - pb[c]);
            }
        }
    }
    // Divides by three channels per pixel, so a result of 10 means an average change of 10 levels
    // per channel.
    return sum / (3.0 * a.width * a.height);
}

struct Measures {
    double brightness; // mean luma
    double colourful;  // mean spread between the strongest and weakest channel
};

Measures Measure(const Pixels& image) {
    Measures m{0, 0};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const auto p = Seen(image, x, y);
            // Luma weights of 0.30, 0.59 and 0.11 for red, green and blue.
            m.brightness += 0.30 * p[0] + 0.59 * p[1] + 0.11 * p[2];
            // Per-pixel spread: a grey pixel gives 0, and {200, 100, 50} gives 150.
            m.colourful +=
                *std::max_element(p.begin(), p.end()) - *std::min_element(p.begin(), p.end());
        }
    }
    const double count = static_cast<double>(image.width) * image.height;
    return Measures{m.brightness / count, m.colourful / count};
}

TEST(SkinArt, EveryButtonLookIsClearlyDifferent) {
    struct Button {
        const char* stem;
        std::vector<const char*> looks;
    };
    // The window buttons have only three looks, since their disabled state reuses the pushed
    // image.
    const std::vector<Button> buttons{
        {"btn_start", {"normal", "hover", "press", "disable"}},
        {"btn_pause", {"normal", "hover", "press", "disable"}},
        {"btn_install", {"normal", "hover", "press", "disable"}},
        {"btn_save", {"normal", "hover", "press", "disable"}},
        {"btn_close", {"normal", "hover", "press"}},
        {"btn_minimum", {"normal", "hover", "press"}},
    };
    for (const Button& button : buttons) {
        std::vector<Pixels> looks;
        for (const char* look : button.looks) {
            looks.push_back(PackagedImage(std::string(button.stem) + "_" + look + ".png"));
        }
        // Each pair is compared once: six comparisons for four looks, three for three.
        for (size_t a = 0; a < looks.size(); ++a) {
            for (size_t b = a + 1; b < looks.size(); ++b) {
                SCOPED_TRACE(std::string(button.stem) + ": " + button.looks[a] + " against " +
                             button.looks[b]);
                ASSERT_EQ(looks[a].width, looks[b].width);
                ASSERT_EQ(looks[a].height, looks[b].height);
                // At least 10 of 255 on average over the whole button, not just a changed label.
                EXPECT_GT(MeanDifference(looks[a], looks[b]), 10.0);
            }
        }
        // Hovering lights a button up; disabled ones lose their colour.
        const Measures normal = Measure(looks[0]);
        // looks[1] is the hover look, compared with the normal look measured just above.
        EXPECT_GT(Measure(looks[1]).brightness, normal.brightness) << button.stem;
        // Only four-look buttons have a disabled image, at index 3, and it must be less colourful
        // than each of the other three.
        if (looks.size() == 4) {
            for (size_t other = 0; other < 3; ++other) {
                EXPECT_LT(Measure(looks[3]).colourful, Measure(looks[other]).colourful)
                    << button.stem << " disabled against " << button.looks[other];
            }
        }
    }
}

TEST(SkinArt, BackgroundIsSolidUnderEveryControlAndOpenAboveThePanel) {
    const Pixels background = PackagedImage("btn_main.png");
    ASSERT_EQ(background.width, 493);
    ASSERT_EQ(background.height, 284);
    // Every background pixel inside every control rectangle must have alpha 255; rectangles that
    // overlap, such as those of Begin, Pause and Install, are simply checked again.
    for (const skintest::ControlPlace& place : skintest::MainDialogControls()) {
        int seeThrough = 0;
        for (int y = place.rect.top; y < place.rect.bottom; ++y) {
            for (int x = place.rect.left; x < place.rect.right; ++x) {
                seeThrough += background.At(x, y)[3] != 255 ? 1 : 0;
            }
        }
        EXPECT_EQ(seeThrough, 0) << "pixels under a control are not opaque";
    }
    // The top corners are clear, so clicks there reach the windows below.
    EXPECT_EQ(background.At(0, 0)[3], 0);
    // 492 is the last column of the 493-pixel-wide image.
    EXPECT_EQ(background.At(492, 0)[3], 0);
}

TEST(SkinArt, BuildDrawsTheSameBytesAndPacksThemAll) {
    // Two runs into separate folders of a fresh temporary directory, each given 60 seconds.
    testsupport::TempDir dir("skin-art-test");
    const std::string art = (skintest::BinDir() / "quarrow-skin-art").string();
    for (const char* run : {"one", "two"}) {
        const auto result = testsupport::RunCommand({art, "--output", (dir / run).string()},
                                                    std::chrono::seconds(60));
        ASSERT_EQ(result.status, 0);
    }
    const auto package = skintest::BinDir() / "skin.dat";
    int images = 0;
    // Every file the first run drew must match the second run byte for byte, and must be stored
    // unchanged in skin.dat under the same name.
    for (const auto& entry : std::filesystem::directory_iterator(dir / "one")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string bytes = testsupport::ReadFile(entry.path());
        EXPECT_EQ(bytes, testsupport::ReadFile(dir / "two" / name));
        EXPECT_EQ(skintest::ReadEntry(package, name), bytes);
        ++images;
    }
    // Guards against an empty output folder, which would let the loop pass without checking
    // anything.
    EXPECT_GT(images, 0);
    // The dialog XML is packed unchanged from the source tree.
    EXPECT_EQ(skintest::ReadEntry(package, "MainDialog.xml"),
              testsupport::ReadFile(skintest::SourceDir() / "app/resources/skin/MainDialog.xml"));
}

} // namespace
