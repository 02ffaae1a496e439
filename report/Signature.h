#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace pollwick {

// The longest signature input the report service accepts, in bytes.
constexpr size_t kMaxSignatureInput = 259;

// What a report's signature is computed over: game, server, action and account, then the salt
// the service shares with us.
std::string SignatureInput(int32_t gameID, int32_t serverId, int32_t actId,
                           const std::string& acount);

// The MD5 of the signature input in upper-case hexadecimal; nothing when the input is longer
// than kMaxSignatureInput (a signature over a cut input would never match the service's).
std::optional<std::string> Signature(int32_t gameID, int32_t serverId, int32_t actId,
                                     const std::string& acount);

} // namespace pollwick
