#pragma once

#include <filesystem>
#include <string>

namespace skinpack {

// The package bytes as stored: gzip-compressed (what the program ships; the gzip header carries
// no time stamp or file name, so equal inputs give equal files) or plain.
std::string StoredBytes(const std::string& packageBytes, bool compressed);

// Writes `bytes` to a temporary file beside `output` and renames it over `output`, so a failed
// run never leaves a half-written package behind. Throws std::runtime_error.
void WriteFileAtomically(const std::filesystem::path& output, const std::string& bytes);

} // namespace skinpack
