#pragma once

#include <cstdint>
#include <string>

namespace pollwick {

// `value` in decimal, zero-padded to at least `width` digits ("%0*d"): the service reads game
// and type as three digits and actions as six.
std::string DecimalText(int32_t value, int width = 0);

} // namespace pollwick
