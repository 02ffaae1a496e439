#include "Scramble.h"

#include "ReportDecoding.h"
#include "TempDir.h"

#include <gtest/gtest.h>

using pollwick::Scramble;
using reporttest::Unscramble;

namespace {

const std::string kKey = "Wq5/jLm3C";

} // namespace

TEST(Scramble, FourBytesBecomeFiveAndTheRestStaysOneForOne) {
    // a=0x61 is odd, so the filler takes the place of the fourth byte's difference.
    const auto four = Scramble("abcd", kKey);
    ASSERT_TRUE(four);
    ASSERT_EQ(four->size(), 10u);
    EXPECT_EQ(four->substr(0, 6), "A644DE");
    EXPECT_EQ(four->substr(8, 2), "BD");

    EXPECT_EQ(Scramble("abc", kKey), "A6D8DE");
    EXPECT_EQ(Scramble("", kKey), "");
}

TEST(Scramble, TheServiceRecoversEveryLength) {
    for (size_t length : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 31u, 32u, 33u, 40u, 1000u}) {
        const std::string bytes = testsupport::RandomBytes(length, static_cast<unsigned>(length));
        const auto scrambled = Scramble(bytes, kKey);
        ASSERT_TRUE(scrambled) << length;
        EXPECT_EQ(scrambled->size(), 2 * (length + length / 4)) << length;
        EXPECT_EQ(Unscramble(*scrambled), bytes) << length;
    }
}

TEST(Scramble, RefusesTextsBeyondItsBuffer) {
    // 3276 bytes scramble to exactly 8190 digits; one more byte no longer fits.
    const auto largest = Scramble(std::string(3276, 'q'), kKey);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), pollwick::kMaxScrambledText);
    EXPECT_FALSE(Scramble(std::string(3277, 'q'), kKey));
}
