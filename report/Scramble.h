#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace pollwick {

// The longest scrambled text in hexadecimal digits (it and its terminator fill 8192 bytes).
constexpr size_t kMaxScrambledText = 8190;

// Scrambles `bytes` for the report service: every group of four bytes becomes five (one of them
// a filler the service ignores), the rest is complemented, and all is XORed with a key stream
// taken from `key`. The result is upper-case hexadecimal, 2 * (n + n / 4) digits for n bytes;
// nothing when that would exceed kMaxScrambledText.
std::optional<std::string> Scramble(const std::string& bytes, const std::string& key);

} // namespace pollwick
