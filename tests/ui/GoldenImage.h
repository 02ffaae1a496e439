#pragma once

#include "Screenshot.h"

#include <gtest/gtest.h>

#include <string>

namespace uitest {

// Compares a picture with the golden image tests/ui/golden/<name>.png. A pixel differs when one
// of its channels is more than `channelTolerance` away; the picture matches when at most
// `maxDifferentPixels` differ. On a mismatch the picture and a difference image (differing pixels
// red over a faded copy of the golden) are written to <build>/golden-diff/ and named in the
// failure. With BRIMBLE_UPDATE_GOLDEN=1 in the environment the golden is rewritten instead.
::testing::AssertionResult MatchesGolden(const testsupport::Screenshot& picture,
                                         const std::string& name, int channelTolerance = 40,
                                         int maxDifferentPixels = 8);

} // namespace uitest
