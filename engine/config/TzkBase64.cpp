/*
 * Decodes and encodes standard padded Base64 using OpenSSL's block functions. Decoding first drops
 * white space, then rejects text whose length is not a multiple of four or that has "=" anywhere
 * but the end. It also trims the padding bytes that EVP_DecodeBlock still counts in its output.
 */
#include "config/TzkBase64.h"

#include <openssl/evp.h>

namespace TZK {
namespace CPEER {

bool Base64Decode(const std::string& strText, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::string compact;
    compact.reserve(strText.size());
    for (const char c : strText) {
        if (c != '\r' && c != '\n' && c != ' ' && c != '\t') {
            compact.push_back(c);
        }
    }
    if (compact.empty() || compact.size() % 4 != 0) {
        return false;
    }
    size_t nPadding = 0;
    while (nPadding < 2 && compact[compact.size() - 1 - nPadding] == '=') {
        ++nPadding;
    }
    // "=" is only padding: anywhere else the text is broken.
    if (compact.find('=') < compact.size() - nPadding) {
        return false;
    }
    // Every 4 characters decode to 3 bytes, padding included.
    bytes.resize(compact.size() / 4 * 3);
    const int nDecoded =
        EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(compact.data()),
                        static_cast<int>(compact.size()));
    // EVP_DecodeBlock returns -1 on a character outside the alphabet.
    if (nDecoded < 0 || static_cast<size_t>(nDecoded) != bytes.size()) {
        bytes.clear();
        return false;
    }
    bytes.resize(bytes.size() - nPadding);
    return true;
}

std::string Base64Encode(const uint8_t* pData, size_t nLength) {
    // The extra byte holds the NUL that EVP_EncodeBlock writes. For 4 input bytes the buffer is 9,
    // nWritten is 8, and the resize drops the NUL.
    std::string text((nLength + 2) / 3 * 4 + 1, '\0');
    const int nWritten = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), pData,
                                         static_cast<int>(nLength));
    text.resize(nWritten > 0 ? static_cast<size_t>(nWritten) : 0);
    return text;
}

} // namespace CPEER
} // namespace TZK
