#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TZK {
namespace CPEER {

// Standard Base64 with "=" padding (the piece digests of torrent descriptions). White space
// inside the text is skipped; anything else that is not Base64 fails the decoding.
bool Base64Decode(const std::string& strText, std::vector<uint8_t>& bytes);
std::string Base64Encode(const uint8_t* pData, size_t nLength);

} // namespace CPEER
} // namespace TZK
