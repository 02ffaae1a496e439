/*
 * Exercises the XML parser through a helper that parses a string into a parser owned by a
 * unique_ptr, which calls Release when the test's ParserPtr goes out of scope. The tests check the
 * links between tree nodes, attribute access by index and by name with defaults, integer reading
 * of attributes, text gathering, child search, the rejection of malformed input and the teardown
 * of a very deep tree. GetRoot is only used after Parse returned 1, because a failed parse leaves
 * it null.
 */
#include "ui/resources/XmlParser.h"
#include "ui/resources/XmlNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace BrimbleUI;

namespace {

// Lets ParserPtr end the parser through Release instead of delete.
struct ParserDeleter {
    void operator()(IXmlParser* parser) const { parser->Release(); }
};
using ParserPtr = std::unique_ptr<IXmlParser, ParserDeleter>;

// Builds a parser with no resource manager and parses with an explicit length. It optionally
// reports Parse's result, which the tests expect to be 1 on success and 0 on failure. The parser
// is returned even after a failed parse, so callers can still check GetRoot.
ParserPtr Parse(const std::string& xml, int* result = nullptr) {
    ParserPtr parser(new CXmlParser(nullptr));
    const int parsed = parser->Parse(xml.data(), static_cast<int>(xml.size()));
    if (result != nullptr) {
        *result = parsed;
    }
    return parser;
}

TEST(XmlParser, BuildsTreeWithAttributesInDocumentOrderAndConvertedText) {
    int parsed = 0;
    // The UTF-8 text inside Text is expected back as UTF-16, and the declaration line before the
    // root is accepted.
    const ParserPtr parser = Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<BrimbleUI hold=\"true\">\n"
                                   "  <Static name=\"VersionText\" z=\"1\" a=\"2\">"
                                   "<Text>当前版本:</Text></Static>\n"
                                   "  <Button name=\"Begin\"/>\n"
                                   "</BrimbleUI>",
                                   &parsed);
    ASSERT_EQ(parsed, 1);
    IXmlNode* root = parser->GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(std::u16string(root->GetName()), u"BrimbleUI");
    EXPECT_EQ(root->GetParent(), nullptr);

    IXmlNode* first = root->GetFirstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first->GetName()), u"Static");
    EXPECT_EQ(first->GetParent(), root);
    // The three attributes name, z and a keep document order and are not sorted, so index 1 is z
    // and index 2 is a. Index 3 is past the end and gives null for both name and value.
    ASSERT_EQ(first->GetAttributeCount(), 3u);
    EXPECT_EQ(std::u16string(first->GetAttributeName(1)), u"z");
    EXPECT_EQ(std::u16string(first->GetAttributeValue(2)), u"2");
    EXPECT_EQ(first->GetAttributeName(3), nullptr);
    EXPECT_EQ(first->GetAttributeValue(3), nullptr);
    EXPECT_EQ(std::u16string(first->FindChild(u"Text")->GetText()), u"当前版本:");

    IXmlNode* last = root->GetLastChild();
    EXPECT_EQ(first->GetNextSibling(), last);
    EXPECT_EQ(last->GetPrevSibling(), first);
    EXPECT_EQ(last->GetNextSibling(), nullptr);
    // GetAttribute falls back to the given default when the attribute is absent or the name is
    // null.
    EXPECT_EQ(std::u16string(last->GetAttribute(u"name", u"x")), u"Begin");
    EXPECT_EQ(std::u16string(last->GetAttribute(u"style", u"default")), u"default");
    EXPECT_EQ(last->GetAttribute(nullptr, u"d"), std::u16string(u"d"));
    // A node without text is expected to give an empty string rather than null.
    EXPECT_EQ(std::u16string(last->GetText()), u"");
}

TEST(XmlParser, TextSplitByChildrenAndCommentsIsConcatenated) {
    // The text pieces around a comment and a child element are joined, and &amp; is decoded. The
    // child's own text "inner" is left out.
    const ParserPtr parser = Parse("<a>one<!-- note -->two<b>inner</b>three&amp;</a>");
    EXPECT_EQ(std::u16string(parser->GetRoot()->GetText()), u"onetwothree&");
}

TEST(XmlParser, AttributeIntegersReadLikeTheSkinsWriteThem) {
    // Leading spaces are skipped (v2 gives -17) and a plus sign is accepted. Reading stops at the
    // first non-digit, so 12px gives 12, and no digits at all give 0. Out-of-range values clamp to
    // INT_MAX and INT_MIN, and " 0x10" reads only the leading 0.
    const ParserPtr parser =
        Parse("<a v1=\"42\" v2=\"  -17\" v3=\"+8\" v4=\"12px\" v5=\"px\" v6=\"\" "
              "v7=\"99999999999\" v8=\"-99999999999\" v9=\" 0x10\"/>");
    IXmlNode* node = parser->GetRoot();
    const struct {
        const char16_t* name;
        int expected;
    } cases[] = {{u"v1", 42}, {u"v2", -17},    {u"v3", 8},          {u"v4", 12},
                 {u"v5", 0},  {u"v6", 0},      {u"v7", 2147483647}, {u"v8", -2147483647 - 1},
                 {u"v9", 0},  {u"missing", -5}};
    for (const auto& c : cases) {
        // Each char16_t of the ASCII name is narrowed to char, so a failure shows which case it
        // was.
        EXPECT_EQ(node->GetAttributeInt(c.name, -5), c.expected)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
    EXPECT_EQ(node->GetAttributeInt(nullptr, 7), 7);
}

TEST(XmlParser, FindNextChildContinuesAfterAGivenChildOnly) {
    const ParserPtr parser = Parse("<r><x id=\"1\"/><y/><x id=\"2\"/><x id=\"3\"/></r>");
    IXmlNode* root = parser->GetRoot();
    IXmlNode* first = root->FindChild(u"x");
    ASSERT_NE(first, nullptr);
    // The search continues among the siblings after the given child and skips y.
    IXmlNode* second = root->FindNextChild(first, u"x");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::u16string(second->GetAttribute(u"id", u"")), u"2");
    EXPECT_EQ(std::u16string(root->FindNextChild(second, u"x")->GetAttribute(u"id", u"")), u"3");
    // The last child, x with id 3, has no later sibling to find.
    EXPECT_EQ(root->FindNextChild(root->GetLastChild(), u"x"), nullptr);
    // A node that is not a child of this one starts the search from the beginning.
    EXPECT_EQ(root->FindNextChild(root, u"x"), first);
    // Names match case-sensitively, and a null name finds nothing.
    EXPECT_EQ(root->FindChild(u"X"), nullptr);
    EXPECT_EQ(root->FindChild(nullptr), nullptr);
}

TEST(XmlParser, MalformedDocumentsFailAndLeaveNoTree) {
    // The inputs are, in turn, empty, an unclosed element, a mismatched end tag, two roots, no
    // element at all and an unquoted attribute value.
    for (const std::string xml : {"", "<a>", "<a></b>", "<a/><b/>", "not xml", "<a x=1/>"}) {
        int parsed = 1;
        const ParserPtr parser = Parse(xml, &parsed);
        EXPECT_EQ(parsed, 0) << xml;
        EXPECT_EQ(parser->GetRoot(), nullptr) << xml;
    }
    // A null buffer with a positive length and a negative length are both rejected.
    ParserPtr parser(new CXmlParser(nullptr));
    EXPECT_EQ(parser->Parse(nullptr, 3), 0);
    EXPECT_EQ(parser->Parse("<a/>", -1), 0);
    // Without a resource manager there is no package to load from.
    EXPECT_EQ(parser->Load(u"skin.datMain.xml"), 0);
}

TEST(XmlParser, DeeplyNestedDocumentIsReleasedWithoutRecursion) {
    // 200000 levels would exhaust the stack if building or freeing the tree recursed once per
    // level.
    constexpr int kDepth = 200000;
    std::string xml;
    for (int i = 0; i < kDepth; ++i) {
        xml += "<n>";
    }
    for (int i = 0; i < kDepth; ++i) {
        xml += "</n>";
    }
    int parsed = 0;
    ParserPtr parser = Parse(xml, &parsed);
    ASSERT_EQ(parsed, 1);
    IXmlNode* node = parser->GetRoot();
    // The root counts as depth 1, and following first children must reach exactly kDepth.
    int depth = 1;
    while (node->GetFirstChild() != nullptr) {
        node = node->GetFirstChild();
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    // The reset releases the whole tree inside the test body, so a crash during teardown is
    // attributed to this test.
    parser.reset();
}

} // namespace
