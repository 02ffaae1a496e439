/*
 * Checks both conversions: one round trip covers UTF-8 sequences of every length, a table of
 * malformed UTF-8 inputs pins how many U+FFFD replacement characters each one yields, and unpaired
 * UTF-16 surrogates must each become one U+FFFD in UTF-8.
 */
#include "ui/platform/Utf16.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using BrimbleUI::Utf16ToUtf8;
using BrimbleUI::Utf8ToUtf16;

TEST(Utf16, RoundTripsEveryEncodingLength) {
    // The four-byte character is a surrogate pair in UTF-16, so the round trip also covers pair
    // joining and splitting.
    const std::u16string text = u"a\u00e9\u4e16\U0001F600z"; // 1, 2, 3 and 4 UTF-8 bytes
    const std::string utf8 = "a\xc3\xa9\xe4\xb8\x96\xf0\x9f\x98\x80z";
    EXPECT_EQ(Utf16ToUtf8(text), utf8);
    EXPECT_EQ(Utf8ToUtf16(utf8), text);
}

// One malformed case; name becomes the generated test's name, so each must be unique and a valid
// test-name identifier.
struct BadUtf8 {
    const char* name;
    std::string input;
    std::u16string expected;
};

// Test lists name a case by its name, not by its bytes.
void PrintTo(const BadUtf8& tested, std::ostream* out) {
    *out << tested.name;
}

class Utf8Malformed : public testing::TestWithParam<BadUtf8> {};

TEST_P(Utf8Malformed, BecomesReplacementCharacters) {
    EXPECT_EQ(Utf8ToUtf16(GetParam().input), GetParam().expected);
}

// The counts differ by case: a cut-off sequence gives a single U+FFFD whether text follows or the
// input ends, while overlong_slash expects two, one per rejected byte. The last argument names
// each instance after its name field.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8Malformed,
                         testing::Values(BadUtf8{"lone_continuation", "a\x80z", u"a\ufffdz"},
                                         BadUtf8{"truncated_then_ascii", "\xe4\xb8z", u"\ufffdz"},
                                         BadUtf8{"truncated_at_end", "a\xf0\x9f\x98", u"a\ufffd"},
                                         BadUtf8{"overlong_slash", "\xc0\xaf", u"\ufffd\ufffd"},
                                         BadUtf8{"overlong_three_byte", "\xe0\x80\xaf", u"\ufffd"},
                                         BadUtf8{"encoded_surrogate", "\xed\xa0\x80", u"\ufffd"},
                                         BadUtf8{"beyond_unicode", "\xf4\x90\x80\x80", u"\ufffd"},
                                         BadUtf8{"invalid_lead", "\xff", u"\ufffd"}),
                         [](const testing::TestParamInfo<BadUtf8>& p) { return p.param.name; });

// The three cases are a high surrogate with text after it, a low surrogate alone and a high
// surrogate at the very end; each gives exactly one replacement, encoded as its three UTF-8 bytes.
TEST(Utf16, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xef\xbf\xbd"
                                                                           "b");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xef\xbf\xbd");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD83D))), "\xef\xbf\xbd"); // cut pair
}

} // namespace
