/*
 * Tests the seeded random generator: fixed seeds must give known first outputs, and reseeding must
 * restart the same sequence while a neighbouring seed gives a different one.
 */
#include "core/TzkRandom.h"

#include <gtest/gtest.h>

#include <vector>

using TZK::CORE::TzkRandom;

namespace {

std::vector<uint32_t> Draw(TzkRandom& random, size_t count) {
    std::vector<uint32_t> values;
    for (size_t i = 0; i < count; ++i) {
        values.push_back(random.Next());
    }
    return values;
}

} // namespace

TEST(Random, KnownFirstValues) {
    // Worked out apart from this code, step by step: seed steps, table fill, the 3 + 7k words.
    struct Case {
        uint32_t seed;
        std::vector<uint32_t> first;
    };
    const Case cases[] = {
        {1, {0x7308820c, 0xfc388bb5, 0xcfbd4aa6, 0x9f0f719f, 0x574df8bb}},
        {12345, {0xe7f2c82e, 0x324e0047, 0xefa8347c, 0x809950bc, 0x2fe30ab0}},
    };
    for (const auto& c : cases) {
        TzkRandom random(c.seed);
        EXPECT_EQ(Draw(random, c.first.size()), c.first) << c.seed;
    }
}

TEST(Random, SameSeedSameSequence) {
    TzkRandom first(987654);
    TzkRandom second(1);
    second.Seed(987654);
    // 600 draws compare a freshly seeded generator with one reseeded after construction.
    EXPECT_EQ(Draw(first, 600), Draw(second, 600));
    TzkRandom other(987655);
    second.Seed(987654);
    // Reseeding again restarts the sequence; seeds one apart must differ within the first 10
    // values.
    EXPECT_NE(Draw(other, 10), Draw(second, 10));
}
