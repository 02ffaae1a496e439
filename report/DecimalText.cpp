/*
 * Formats an int32_t as decimal with printf zero padding; for example, width 3 turns 7 into "007"
 * and -5 into "-05".
 */
#include "DecimalText.h"

#include <cstdio>

namespace pollwick {

std::string DecimalText(int32_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof(text), "%0*d", width, static_cast<int>(value));
    return text;
}

} // namespace pollwick
