/*
 * Exercises skin images loaded through the resource manager of a SkinFixture built from in-memory
 * files. The tests cover decoding into premultiplied pixels, nine-grid stretching, natural-size
 * drawing, grey and constant-alpha drawing, GIF frames, caching, rejection of bad entries and
 * saving. Most fixtures use the nine BlockColour blocks, so a drawn pixel's colour shows which
 * source block it came from. Each test draws onto a Canvas and reads back packed 0xAARRGGBB pixels
 * with At.
 */
#include "Canvas.h"
#include "SkinFixture.h"

#include "ui/platform/Utf16.h"

#include <stb_image.h>

#include <gtest/gtest.h>

using namespace BrimbleUI;
using namespace uitest;

namespace {

// 9×9 image of 3×3 blocks, each its own opaque colour.
std::uint32_t BlockColour(int row, int column) {
    // Blue drops by 20 for each block index, so all nine blocks differ; block (2, 2), for example,
    // is 160, 160, 40.
    return Rgba(static_cast<std::uint8_t>(20 + 70 * column),
                static_cast<std::uint8_t>(20 + 70 * row),
                static_cast<std::uint8_t>(200 - 20 * (row * 3 + column)), 255);
}

std::string NineBlocks() {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            pixels.push_back(BlockColour(y / 3, x / 3));
        }
    }
    return EncodePng(pixels, 9, 9);
}

// The premultiplied 0xAARRGGBB pixel of an opaque 0xRRGGBBAA fixture colour.
std::uint32_t Opaque(std::uint32_t rgba) {
    // Drops the alpha byte and puts 0xFF in its place; BlockColour(0, 0) = 0x1414C8FF becomes
    // 0xFF1414C8.
    return 0xFF000000u | rgba >> 8;
}

// Builds only a PNG signature and an IHDR chunk followed by four zero bytes, with no image data;
// UndecodableEntriesGiveNoImage expects loading it to fail.
std::string HugePngHeader() {
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0d", 4) + "IHDR";
    png += std::string("\0\0\x13\x88\0\0\x13\x88\x08\x06\0\0\0", 13); // 5000 × 5000
    return png + std::string(4, '\0');
}

class SkinImage : public ::testing::Test {
protected:
    SkinFixture skin{
        {{"nine.png", NineBlocks()},
         {"nine-copy.png", NineBlocks()},
         {"anim.gif", TwoFrameGif()},
         {"tint.PNG", EncodePng({Rgba(255, 0, 0, 128), Rgba(0, 255, 0, 128)}, 2, 1)},
         {"white.png", EncodePng({Rgba(255, 255, 255, 255)}, 1, 1)},
         {"red.png", EncodePng({Rgba(255, 0, 0, 255)}, 1, 1)},
         {"flat.bmp", EncodeBmp(std::vector<std::uint32_t>(16, Rgba(30, 60, 90, 255)), 4, 4)},
         {"flat.jpg", EncodeJpeg(std::vector<std::uint32_t>(64, Rgba(30, 60, 90, 255)), 8, 8)},
         {"garbage.png", "not an image"},
         {"huge.png", HugePngHeader()}}};

    // Both helpers wrap the raw pointer from LoadImage in Held; LoadStretched passes the same
    // margin for all four sides.
    Held<IImage> Load(const char16_t* name) {
        return Held<IImage>(skin.ResMgr().LoadImage(name, 1));
    }
    Held<IImage> LoadStretched(const char16_t* name, int margin) {
        return Held<IImage>(skin.ResMgr().LoadImage(name, margin, margin, margin, margin, 1));
    }
};

TEST_F(SkinImage, DecodesIntoPremultipliedPixels) {
    Held<IImage> tint = Load(u"tint.png"); // stored as tint.PNG
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->GetWidth(), 2);
    EXPECT_EQ(tint->GetHeight(), 1);
    Canvas canvas(2, 1);
    ASSERT_EQ(tint->DrawAt(canvas.Dc(), 0, 0, 0), 1);
    // Red 255 at alpha 128 premultiplies to 0x80, giving 0x80800000; the lowercase name still
    // finds the upper-case entry.
    EXPECT_EQ(canvas.At(0, 0), 0x80800000u);
    EXPECT_EQ(canvas.At(1, 0), 0x80008000u);
}

TEST_F(SkinImage, ReadsBmpAndJpegToo) {
    for (const char16_t* file : {u"flat.bmp", u"flat.jpg"}) {
        Held<IImage> image = Load(file);
        ASSERT_NE(image, nullptr);
        Canvas canvas(1, 1);
        image->DrawAt(canvas.Dc(), 0, 0, 0);
        const std::uint32_t pixel = canvas.At(0, 0);
        EXPECT_EQ(pixel >> 24, 0xFFu);
        // JPEG is lossy, so each channel is allowed a tolerance of ±3.
        EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 30, 3);
        EXPECT_NEAR(static_cast<int>((pixel >> 8) & 0xFF), 60, 3);
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 90, 3);
    }
}

TEST_F(SkinImage, NineGridKeepsCornersAndStretchesTheRest) {
    Held<IImage> image = LoadStretched(u"nine.png", 3);
    Canvas canvas(30, 21);
    const RECT dst{0, 0, 30, 21};
    ASSERT_EQ(image->DrawInRect(canvas.Dc(), &dst, 0, 0), 1);
    // band maps a coordinate to its grid row or column; with 3-pixel margins on a 30×21 box the
    // middle spans x 3..26 and y 3..17, so the one-colour middle source band stretches to 24 and
    // 15 pixels.
    const auto band = [](int value, int first, int last) {
        return value < first ? 0 : value < last ? 1 : 2;
    };
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 30; ++x) {
            ASSERT_EQ(canvas.At(x, y), Opaque(BlockColour(band(y, 3, 18), band(x, 3, 27))))
                << x << "," << y;
        }
    }
}

TEST_F(SkinImage, NineGridMarginsLargerThanTheBoxSkipTheMiddleAndOverlapCorners) {
    Held<IImage> image = LoadStretched(u"nine.png", 3);
    Canvas canvas(4, 4);
    // A 4×4 box is smaller than the two 3-pixel margins together, so the 3×3 corners overlap and
    // no middle is drawn.
    const RECT dst{0, 0, 4, 4};
    ASSERT_EQ(image->DrawInRect(canvas.Dc(), &dst, 0, 0), 1);
    EXPECT_EQ(canvas.At(0, 0), Opaque(BlockColour(0, 0)));
    EXPECT_EQ(canvas.At(3, 0), Opaque(BlockColour(0, 2))); // top-right over top-left
    EXPECT_EQ(canvas.At(0, 3), Opaque(BlockColour(2, 0)));
    EXPECT_EQ(canvas.At(1, 1), Opaque(BlockColour(2, 2))); // bottom-right is drawn last
}

TEST_F(SkinImage, ZeroMarginsDrawLikeAStretchedImage) {
    // A separate entry is used because the cache returns the first load of a name and ignores
    // later margins, as CacheKeepsTheFirstLoad shows.
    Held<IImage> zero = LoadStretched(u"nine-copy.png", 0);
    Held<IImage> plain = Load(u"nine.png");
    Canvas a(25, 17);
    Canvas b(25, 17);
    const RECT dst{2, 1, 25, 17};
    zero->DrawInRect(a.Dc(), &dst, 0, 0);
    plain->DrawInRect(b.Dc(), &dst, 0, 1);
    for (int y = 0; y < 17; ++y) {
        for (int x = 0; x < 25; ++x) {
            ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
        }
    }
}

TEST_F(SkinImage, NaturalSizeShrinksIntoSmallerBoxesOnly) {
    Held<IImage> image = Load(u"nine.png");
    // Each axis is sized on its own: in the 3×12 box the width shrinks to 3, one pixel per block,
    // while the height stays at its natural 9 rows, leaving column 3 and row 9 empty.
    Canvas narrow(12, 12);
    const RECT narrowBox{0, 0, 3, 12};
    image->DrawInRect(narrow.Dc(), &narrowBox, 0, 0);
    EXPECT_EQ(narrow.At(0, 0), Opaque(BlockColour(0, 0)));
    EXPECT_EQ(narrow.At(2, 0), Opaque(BlockColour(0, 2)));
    EXPECT_EQ(narrow.At(3, 0), 0u);
    EXPECT_EQ(narrow.At(0, 8), Opaque(BlockColour(2, 0)));
    EXPECT_EQ(narrow.At(0, 9), 0u);

    Canvas wide(12, 12);
    // The 11×11 box is larger than the image, so the image stays 9×9 starting at (1, 1), and (10,
    // 10) and the area outside the box stay empty.
    const RECT wideBox{1, 1, 12, 12};
    image->DrawInRect(wide.Dc(), &wideBox, 0, 0);
    EXPECT_EQ(wide.At(1, 1), Opaque(BlockColour(0, 0)));
    EXPECT_EQ(wide.At(9, 9), Opaque(BlockColour(2, 2)));
    EXPECT_EQ(wide.At(10, 10), 0u);
    EXPECT_EQ(wide.At(0, 0), 0u);
}

TEST_F(SkinImage, GreyAndConstantAlphaKeepTheImagesAlpha) {
    Held<IImage> red = Load(u"red.png");
    Held<IImage> tint = Load(u"tint.png");
    Canvas canvas(4, 1);
    const RECT one{0, 0, 1, 1};
    red->DrawInRect(canvas.Dc(), &one, 1, 0);
    EXPECT_EQ(canvas.At(0, 0), 0xFF4D4D4Du); // 0.30 × 255 rounds to 77
    const RECT two{1, 0, 3, 1};
    tint->Draw(canvas.Dc(), &two, nullptr, 1);
    EXPECT_EQ(canvas.At(2, 0), 0x804C4C4Cu); // 0.59 × 128 (premultiplied green) rounds to 76
    Held<IImage> white = Load(u"white.png");
    ASSERT_EQ(white->DrawAlpha(canvas.Dc(), 3, 0, 0.5f), 1);
    EXPECT_NEAR(static_cast<int>(canvas.At(3, 0) >> 24), 128, 1);
    // Premultiplied white has each colour channel equal to its alpha, so half alpha shows up in
    // both bytes.
    EXPECT_EQ(canvas.At(3, 0) >> 24, canvas.At(3, 0) & 0xFF);
}

TEST_F(SkinImage, GifFramesAndDelays) {
    Held<IImage> gif = Load(u"anim.gif");
    ASSERT_NE(gif, nullptr);
    EXPECT_EQ(gif->GetFrameCount(), 2u);
    EXPECT_EQ(gif->GetFrameDelay(0), 100);
    EXPECT_EQ(gif->GetFrameDelay(1), 200);
    // A delay index past the last frame reports 100, the same value as frame 0.
    EXPECT_EQ(gif->GetFrameDelay(9), 100);
    Canvas canvas(1, 1);
    gif->SelectFrame(1);
    gif->DrawAt(canvas.Dc(), 0, 0, 0);
    EXPECT_EQ(canvas.At(0, 0), 0xFF0000FFu);
    // Selecting frame 7 of two draws red rather than frame 1's blue, so an out-of-range index does
    // not leave the previous frame selected.
    gif->SelectFrame(7);
    gif->DrawAt(canvas.Dc(), 0, 0, 0);
    EXPECT_EQ(canvas.At(0, 0), 0xFFFF0000u);

    Held<IImage> still = Load(u"red.png");
    EXPECT_EQ(still->GetFrameCount(), 1u);
    EXPECT_EQ(still->GetFrameDelay(0), 0);
}

TEST_F(SkinImage, CacheKeepsTheFirstLoadUntilTheLastReferenceOrASkinChange) {
    Held<IImage> plain = Load(u"nine.png");
    Held<IImage> again = LoadStretched(u"nine.png", 3);
    EXPECT_EQ(plain.get(), again.get()); // the margins of the later request are ignored
    // Setting the skin file again, even to the same package, empties the cache, so the next load
    // decodes afresh.
    skin.ResMgr().SetSkinFile(Utf8ToUtf16(skin.PackagePath().string()).c_str(), 0);
    Held<IImage> fresh = Load(u"nine.png");
    EXPECT_NE(fresh.get(), plain.get());
}

TEST_F(SkinImage, UndecodableEntriesGiveNoImage) {
    EXPECT_EQ(Load(u"garbage.png"), nullptr);
    EXPECT_EQ(Load(u"huge.png"), nullptr);
    EXPECT_EQ(Load(u"absent.png"), nullptr);
    EXPECT_EQ(Load(u""), nullptr);
    EXPECT_EQ(skin.ResMgr().LoadImage(nullptr, 1), nullptr);
    Held<IImage> image = Load(u"red.png");
    // Drawing with no device context, or with no target rectangle, returns 0 instead of 1.
    EXPECT_EQ(image->DrawAt(nullptr, 0, 0, 0), 0);
    Canvas canvas(1, 1);
    EXPECT_EQ(image->DrawInRect(canvas.Dc(), nullptr, 0, 0), 0);
}

TEST_F(SkinImage, SavesInTheFormatOfItsOwnName) {
    testsupport::TempDir out;
    Held<IImage> tint = Load(u"tint.png");
    // No extension is given, so the image's own format is appended and the file lands at
    // Saved.png.
    ASSERT_EQ(tint->SaveToFile(Utf8ToUtf16((out / "Saved").string()).c_str()), 1);
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* pixels = stbi_load((out / "Saved.png").c_str(), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 2);
    // The saved file holds straight colour, red 255 with alpha 128, not the premultiplied 128 held
    // in memory.
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[3], 128);
    stbi_image_free(pixels);
    // A target that already carries the extension keeps its name.
    ASSERT_EQ(tint->SaveToFile(Utf8ToUtf16((out / "Kept.PNG").string()).c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(out / "Kept.PNG"));

    Held<IImage> gif = Load(u"anim.gif");
    ASSERT_EQ(gif->SaveToFile(Utf8ToUtf16((out / "anim").string()).c_str()), 1);
    // The GIF is written back byte for byte as the fixture's source data.
    EXPECT_EQ(testsupport::ReadFile(out / "anim.gif"), TwoFrameGif());
}

} // namespace
