/*
 * Tests the skin loaders for colours, margins, fonts, images, backgrounds and named lists against
 * the definitions in a single skin file. The SkinLoaders fixture serves Main.xml and a 2 × 1
 * bar.png through a SkinFixture and loads the resources once per test. Probe then looks up a Probe
 * element by name to feed the loaders. The checks cover how `use` references are followed,
 * including a missing target and a cycle, how attribute text becomes numbers, which defaults
 * apply, that fonts are shared through the resource manager's cache, which kind of background
 * wins, and how list loaders treat unnamed or duplicate entries.
 */
#include "Canvas.h"
#include "SkinFixture.h"

#include <pango/pango.h>

#include <gtest/gtest.h>

using namespace BrimbleUI;
using namespace uitest;

namespace {

// Named Color, MarginInfo, Font, Image and Background definitions sit next to Probe elements. The
// tests read each Probe by name, and loop1 and loop2 refer to each other to make a cycle.
const char* kDefinitions = R"(
<Color name="text" red="231" green="202" blue="168"/>
<Color name="alias" use="text"/>
<Color name="loop1" use="loop2"/><Color name="loop2" use="loop1"/>
<MarginInfo name="pad" MarginLeft="5" MarginRight="30" MarginTop="5" MarginBottom="6"/>
<Font name="title" face="微软雅黑" height="-13" weight="700"/>
<Image name="bar" file="bar.png"><Stretch left="1" right="1"/></Image>
<Background name="bg"><Solid red="1" green="2" blue="3"/></Background>
<Probe name="colour" red="300" green="-1" alpha="7" blue="12abc"/>
<Probe name="empty"/>
<Probe name="missing-use" use="nowhere" red="9"/>
<Probe name="via-alias" use="alias" red="9"/>
<Probe name="loop" use="loop1"/>
<Probe name="margins" use="pad"/>
<Probe name="face-only" face="Sans"/>
<Probe name="styled" face="Sans" height="20" weight="300" italic="TRUE" underLine="true" strikeout="yes"/>
<Probe name="no-face" height="20"/>
<Probe name="image" file="bar.png"/>
<Probe name="no-file"/>
<Probe name="bg-image"><Solid red="9"/><Image file="missing.png"/></Probe>
<Probe name="bg-fade"><Fade><Begin red="10"/><End use="text"/></Fade></Probe>
<Probe name="bg-vertical"><Fade type="vertical"><Begin red="10"/></Fade></Probe>
<Probe name="bg-solid"><Solid red="4" green="5" blue="6" alpha="200"/></Probe>
<Probe name="bg-none"><Other/></Probe>
<Probe name="colours">
  <Color name="a" red="1"/><Color red="2"/><Color name="a" red="3"/><Color name="b" use="missing"/>
</Probe>
<Probe name="shared-list" use="colours"><Color name="x"/></Probe>
<Probe name="backgrounds"><Image name="s"><Solid red="1"/></Image><Image name="n"/></Probe>
<Probe name="fonts"><Font name="f" face="Sans"/><Font name="g"/></Probe>
)";

class SkinLoaders : public ::testing::Test {
protected:
    // bar.png is two opaque pixels wide, which ImagesNeedAFile checks through GetWidth.
    SkinFixture skin{{{"Main.xml", SkinXml(kDefinitions)},
                      {"bar.png", EncodePng({Rgba(9, 9, 9, 255), Rgba(9, 9, 9, 255)}, 2, 1)}}};
    Held<IXmlWndRes> res = skin.LoadRes(u"Main.xml");

    // EXPECT rather than ASSERT, so that a missing probe fails the test but still lets the loader
    // see a null node.
    IXmlNode* Probe(const char16_t* name) {
        IXmlNode* node = res->FindNode(u"Probe", name);
        EXPECT_NE(node, nullptr);
        return node;
    }
};

TEST_F(SkinLoaders, ColoursFollowUseAndTruncateToBytes) {
    Color color{};
    ASSERT_EQ(LoadColor(res.get(), Probe(u"colour"), color), 1);
    EXPECT_EQ(color.red, 44); // 300 & 0xFF
    // -1 keeps only its low byte, 255.
    EXPECT_EQ(color.green, 255);
    // The text "12abc" reads as its leading digits, 12.
    EXPECT_EQ(color.blue, 12);
    EXPECT_EQ(color.alpha, 7);
    ASSERT_EQ(LoadColor(res.get(), Probe(u"empty"), color), 1);
    // With no attributes, every channel, alpha included, is 0.
    EXPECT_EQ(color.red + color.green + color.blue + color.alpha, 0);
    // The referring element's own attributes are ignored.
    ASSERT_EQ(LoadColor(res.get(), Probe(u"via-alias"), color), 1);
    EXPECT_EQ(color.red, 231);
    EXPECT_EQ(color.blue, 168);
    // A `use` that names nothing fails instead of falling back to the element's own red.
    EXPECT_EQ(LoadColor(res.get(), Probe(u"missing-use"), color), 0);
    // loop1 and loop2 refer to each other, and the loader returns 0 instead of following them
    // forever.
    EXPECT_EQ(LoadColor(res.get(), Probe(u"loop"), color), 0);
    EXPECT_EQ(LoadColor(res.get(), nullptr, color), 0);
}

TEST_F(SkinLoaders, Margins) {
    MarginInfo margins{};
    // The margins come through `use` from the pad definition, whose attribute names differ from
    // the struct's fields.
    ASSERT_EQ(LoadMarginInfo(res.get(), Probe(u"margins"), margins), 1);
    EXPECT_EQ(margins.left, 5);
    EXPECT_EQ(margins.top, 5);
    EXPECT_EQ(margins.right, 30);
    EXPECT_EQ(margins.bottom, 6);
    EXPECT_EQ(LoadMarginInfo(res.get(), Probe(u"missing-use"), margins), 0);
}

TEST_F(SkinLoaders, FontsTakeDefaultsAndStyleWords) {
    Held<IFont> plain(LoadFont(res.get(), Probe(u"face-only")));
    ASSERT_NE(plain, nullptr);
    const PangoFontDescription* description = plain->GetHandle();
    EXPECT_EQ(pango_font_description_get_weight(description), 400);
    EXPECT_EQ(pango_font_description_get_style(description), PANGO_STYLE_NORMAL);
    EXPECT_TRUE(pango_font_description_get_size_is_absolute(description));
    // Height 12 is a cell height: the character height is smaller.
    EXPECT_LT(pango_font_description_get_size(description), 12 * PANGO_SCALE);
    EXPECT_GT(pango_font_description_get_size(description), 6 * PANGO_SCALE);
    // The same description comes from the cache.
    Held<IFont> same(skin.ResMgr().LoadFont(u"Sans", 12, 400, 0));
    EXPECT_EQ(same.get(), plain.get());

    Held<IFont> styled(LoadFont(res.get(), Probe(u"styled")));
    EXPECT_EQ(pango_font_description_get_weight(styled->GetHandle()), 300);
    EXPECT_EQ(pango_font_description_get_style(styled->GetHandle()), PANGO_STYLE_ITALIC);
    Held<IFont> italicOnly(skin.ResMgr().LoadFont(u"Sans", 20, 300, FONT_ITALIC));
    // A missing underline bit is a different cache key, so the object differs from the styled
    // font.
    EXPECT_NE(styled.get(), italicOnly.get());
    Held<IFont> underlined(skin.ResMgr().LoadFont(u"Sans", 20, 300, FONT_ITALIC | FONT_UNDERLINE));
    EXPECT_EQ(styled.get(), underlined.get()); // "yes" is not "true": no strike-out bit

    // A negative height is the character height itself.
    Held<IFont> title(LoadFont(res.get(), res->FindNode(u"Font", u"title")));
    // -13 becomes exactly 13 points of character height, unlike the positive cell height checked
    // above.
    EXPECT_EQ(pango_font_description_get_size(title->GetHandle()), 13 * PANGO_SCALE);
    EXPECT_EQ(pango_font_description_get_weight(title->GetHandle()), 700);

    EXPECT_EQ(LoadFont(res.get(), Probe(u"no-face")), nullptr);
    // An empty face is refused by the resource manager itself, not only by the XML loader.
    EXPECT_EQ(skin.ResMgr().LoadFont(u"", 12, 400, 0), nullptr);
}

TEST_F(SkinLoaders, ImagesNeedAFile) {
    Held<IImage> image(LoadImageW(res.get(), Probe(u"image")));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 2);
    EXPECT_EQ(LoadImageW(res.get(), Probe(u"no-file")), nullptr);
    // Without a resource source the image cannot be found and nullptr comes back.
    EXPECT_EQ(LoadImageW(nullptr, Probe(u"image")), nullptr);
}

TEST_F(SkinLoaders, BackgroundKindIsChosenImageFadeSolid) {
    // The fill 0x00010101 is what stays visible when a background draws nothing; bg-image must
    // therefore run first, because every later case covers the whole canvas.
    Canvas canvas(4, 4, 0x00010101u);
    const RECT all{0, 0, 4, 4};
    struct Case {
        const char16_t* probe;
        std::uint32_t topLeft;
        std::uint32_t bottomRight;
    } cases[] = {
        {u"bg-image", 0x00010101u, 0x00010101u},    // the image wins but draws nothing
        {u"bg-solid", 0xC8030405u, 0xC8030405u},    // premultiplied
        {u"bg-vertical", 0xFF0A0000u, 0xFF020000u}, // to an all-zero end colour, top to bottom
    };
    for (const Case& c : cases) {
        Held<IBackground> background(LoadBackground(res.get(), Probe(c.probe)));
        ASSERT_NE(background, nullptr);
        background->Draw(canvas.Dc(), &all, 1);
        EXPECT_EQ(canvas.At(0, 0), c.topLeft);
        EXPECT_EQ(canvas.At(3, 3), c.bottomRight);
        // The top-right pixel equals the top-left one, so each row is uniform for every case in
        // the table.
        EXPECT_EQ(canvas.At(3, 0), c.topLeft);
    }
    Held<IBackground> fade(LoadBackground(res.get(), Probe(u"bg-fade")));
    fade->Draw(canvas.Dc(), &all, 1);
    EXPECT_EQ(canvas.At(0, 3), 0xFF0A0000u); // horizontal: the left column is the begin colour
    // The End colour comes through use="text" (red 231), and column 3 of 4 gets 10 + (231 - 10) *
    // 3 / 4 = 175.75, stored as 175.
    EXPECT_EQ((canvas.At(3, 0) >> 16) & 0xFF, 175u); // red three quarters of the way to 231
    // A child of no known kind gives no background at all.
    EXPECT_EQ(LoadBackground(res.get(), Probe(u"bg-none")), nullptr);
    // A Background definition loads as well as a Probe does.
    Held<IBackground> named(LoadBackground(res.get(), res->FindNode(u"Background", u"bg")));
    EXPECT_NE(named, nullptr);
}

TEST_F(SkinLoaders, ListsKeepNamedEntriesAndReplaceDuplicates) {
    std::map<std::u16string, Color> colours;
    LoadColorList(res.get(), Probe(u"colours"), colours);
    // The unnamed colour and "b", whose use target is missing, are dropped, and the second "a"
    // replaces the first.
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[u"a"].red, 3);
    std::map<std::u16string, Color> none;
    // When the list element carries a use attribute, the map stays empty: neither its own child
    // nor the entries of the referred list are taken.
    LoadColorList(res.get(), Probe(u"shared-list"), none);
    EXPECT_TRUE(none.empty());

    std::map<std::u16string, IBackground*> backgrounds;
    LoadImageList(res.get(), Probe(u"backgrounds"), backgrounds);
    // "n" has no content and is left out, while "s" with a Solid child is kept.
    ASSERT_EQ(backgrounds.size(), 1u);
    ASSERT_EQ(backgrounds.count(u"s"), 1u);
    // Each stored background belongs to the caller and is ended with Destroy; fonts are ended with
    // Release below.
    backgrounds[u"s"]->Destroy();

    std::map<std::u16string, IFont*> fonts;
    LoadFontList(res.get(), Probe(u"fonts"), fonts);
    // Font "g" has no face and fails to load, so only "f" is stored.
    ASSERT_EQ(fonts.size(), 1u);
    fonts[u"f"]->Release();
}

} // namespace
