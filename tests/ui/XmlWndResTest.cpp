/*
 * Tests the resource set that a skin fixture loads from an in-memory package. Imported files merge
 * their definitions into one set, which is searched by element kind and "name" attribute, and
 * import cycles and missing imports must not stop loading. Duplicate definitions resolve by the
 * order of file names, and a missing or broken main file still gives a non-null, empty set. Held
 * keeps a reference for its scope, and the caching test depends on when the last Held goes away.
 */
#include "SkinFixture.h"

#include <gtest/gtest.h>

using namespace BrimbleUI;
using namespace uitest;

namespace {

std::u16string NameOf(IXmlNode* node) {
    return node != nullptr ? node->GetAttribute(u"name", u"") : u"<none>";
}

std::u16string ValueOf(IXmlNode* node) {
    return node != nullptr ? node->GetAttribute(u"v", u"") : u"<none>";
}

TEST(XmlWndRes, ImportsJoinTheSetAndCyclesLoadEachFileOnce) {
    // Main imports b and itself, b imports c, and c imports b back along with a file the package
    // lacks. Loading must still end and must gather all three definitions.
    SkinFixture skin({
        {"Main.xml", SkinXml("<Frame name=\"MainDlg\"/>", {"b.xml", "Main.xml"})},
        {"b.xml", SkinXml("<Color name=\"text\"/>", {"c.xml"})},
        {"c.xml", SkinXml("<Font name=\"bold\"/>", {"b.xml", "missing.xml"})},
    });
    Held<IXmlWndRes> res = skin.LoadRes(u"Main.xml");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(NameOf(res->FindNode(u"Frame", u"MainDlg")), u"MainDlg");
    EXPECT_EQ(NameOf(res->FindNode(u"Color", u"text")), u"text");
    EXPECT_EQ(NameOf(res->FindNode(u"Font", u"bold")), u"bold");
    // Kind and name are both matched exactly.
    EXPECT_EQ(res->FindNode(u"frame", u"MainDlg"), nullptr);
    EXPECT_EQ(res->FindNode(u"Frame", u"maindlg"), nullptr);
    // A null kind or a null name finds nothing.
    EXPECT_EQ(res->FindNode(nullptr, u"MainDlg"), nullptr);
    EXPECT_EQ(res->FindNode(u"Frame", nullptr), nullptr);
}

TEST(XmlWndRes, DuplicateDefinitionFromTheFileWhoseNameSortsFirstWins) {
    // Imported last, but "A.xml" sorts before "Main.xml" and "z.xml".
    SkinFixture skin({
        {"Main.xml", SkinXml("<Color name=\"c\" v=\"main\"/>", {"z.xml", "A.xml"})},
        {"z.xml", SkinXml("<Color name=\"c\" v=\"z\"/><Color name=\"only-z\" v=\"z\"/>")},
        {"A.xml", SkinXml("<Color name=\"c\" v=\"A\"/>")},
    });
    Held<IXmlWndRes> res = skin.LoadRes(u"Main.xml");
    // "A.xml" sorts before "Main.xml" and "z.xml" ('A' < 'M' < 'z'), so its value wins. A name
    // defined in only one file is still found.
    EXPECT_EQ(ValueOf(res->FindNode(u"Color", u"c")), u"A");
    EXPECT_EQ(ValueOf(res->FindNode(u"Color", u"only-z")), u"z");
    // A definition without "name" is found under the empty name.
    SkinFixture unnamed(std::vector<PackageEntry>{{"Main.xml", SkinXml("<Color v=\"anon\"/>")}});
    EXPECT_EQ(ValueOf(unnamed.LoadRes(u"Main.xml")->FindNode(u"Color", u"")), u"anon");
}

TEST(XmlWndRes, MissingOrMalformedMainFileGivesAnEmptySet) {
    // Broken.xml leaves its elements unclosed and fails to parse. Absent.xml is not in the package
    // at all.
    SkinFixture skin(std::vector<PackageEntry>{{"Broken.xml", "<BrimbleUI><Resource>"}});
    for (const char16_t* file : {u"Absent.xml", u"Broken.xml"}) {
        Held<IXmlWndRes> res = skin.LoadRes(file);
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->FindNode(u"Frame", u""), nullptr);
    }
    // A manager with no skin file set still returns a set, and that set is empty.
    BrimbleUI::CResMgr noSkin;
    Held<IXmlWndRes> res(noSkin.LoadXmlWndRes(u"Main.xml"));
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->FindNode(u"Frame", u""), nullptr);
}

// The two package versions differ only in v, so the value read shows which parse was used.
// Uppercase "TRUE" is expected to count as hold.
TEST(XmlWndRes, ParsedFilesAreCachedWhileHeldAndHoldFilesStayForever) {
    const std::vector<PackageEntry> original{
        {"Main.xml", SkinXml("<Color name=\"c\" v=\"1\"/>")},
        {"Held.xml", SkinXml("<Color name=\"c\" v=\"1\"/>", {}, "hold=\"TRUE\"")},
    };
    const std::vector<PackageEntry> changed{
        {"Main.xml", SkinXml("<Color name=\"c\" v=\"2\"/>")},
        {"Held.xml", SkinXml("<Color name=\"c\" v=\"2\"/>", {}, "hold=\"TRUE\"")},
    };
    SkinFixture skin(original);
    {
        Held<IXmlWndRes> main = skin.LoadRes(u"Main.xml");
        Held<IXmlWndRes> held = skin.LoadRes(u"Held.xml");
        // The package contents change while both sets are still referenced.
        skin.Rewrite(changed);
        // Still referenced: the cached parse is reused.
        EXPECT_EQ(ValueOf(skin.LoadRes(u"Main.xml")->FindNode(u"Color", u"c")), u"1");
    }
    // The last reference went: Main.xml is read again; Held.xml stays parsed.
    EXPECT_EQ(ValueOf(skin.LoadRes(u"Main.xml")->FindNode(u"Color", u"c")), u"2");
    // Held.xml still gives the old value after every reference to it has gone.
    EXPECT_EQ(ValueOf(skin.LoadRes(u"Held.xml")->FindNode(u"Color", u"c")), u"1");
}

} // namespace
