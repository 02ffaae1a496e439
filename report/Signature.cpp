/*
 * Forms a report's signature. The decimal game, server and action numbers, the account and a fixed
 * salt are concatenated, and the upper-case hex MD5 of that text is the signature.
 */
#include "Signature.h"

#include "DecimalText.h"
#include "Md5Text.h"

namespace pollwick {
namespace {

const char kSignatureSalt[] = "PZXB47@Qd&918";

} // namespace

std::string SignatureInput(int32_t gameID, int32_t serverId, int32_t actId,
                           const std::string& acount) {
    return DecimalText(gameID, 3) + DecimalText(serverId) + DecimalText(actId, 6) + acount +
           kSignatureSalt;
}

std::optional<std::string> Signature(int32_t gameID, int32_t serverId, int32_t actId,
                                     const std::string& acount) {
    const std::string input = SignatureInput(gameID, serverId, actId, acount);
    // The account is the only part of the input whose length the caller controls, so a long
    // account is what makes this fail.
    if (input.size() > kMaxSignatureInput) {
        return std::nullopt;
    }
    return Md5UpperHex(input);
}

} // namespace pollwick
