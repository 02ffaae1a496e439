/*
 * Computes an MD5 digest through OpenSSL's one-shot EVP interface and renders it as upper-case
 * hexadecimal, two digits per digest byte.
 */
#include "Md5Text.h"

#include <openssl/evp.h>

#include <cstdio>
#include <stdexcept>

namespace pollwick {

std::string Md5UpperHex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 digest failed");
    }
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        char hex[3];
        // %02X keeps a leading zero, so digest byte 0x0A becomes "0A" and 16 bytes always give 32
        // digits.
        std::snprintf(hex, sizeof(hex), "%02X", digest[i]);
        text += hex;
    }
    return text;
}

} // namespace pollwick
