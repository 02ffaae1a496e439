#pragma once

#include "core/TzkObjectCount.h"

#include <cstddef>
#include <cstdint>
#include <string>

using EVP_MD_CTX = struct evp_md_ctx_st;

namespace TZK::CORE {

// MD5 (RFC 1321, OpenSSL EVP). One thread at a time per object.
class md5 : public TZK::TzkObjectCountT<md5> {
public:
    static constexpr size_t kBytes = 16;

    md5();
    ~md5() override;
    md5(const md5&) = delete;
    md5& operator=(const md5&) = delete;

    void Reset();
    void Update(const void* pData, size_t nLength);
    // Finishes the digest into 16 bytes; the object is ready for a new one afterwards.
    void Final(uint8_t digest[kBytes]);
    // Finishes the digest as 32 lower-case hexadecimal digits.
    std::string FinalHex();

private:
    EVP_MD_CTX* m_pContext;
};

// The 32 lower-case hexadecimal digits ("%02x" per byte) of a 16-byte MD5 digest.
std::string Md5Text(const uint8_t digest[md5::kBytes]);

// Lower-case hexadecimal MD5 ("%02x" per byte) of the first nLength bytes of a file, written
// with its terminator into szOut (33 bytes), which is returned. Null when the file cannot be
// read, or nLength is 0 or larger than the file.
char* MD5File(const std::string& strPath, int64_t nLength, char szOut[33]);

} // namespace TZK::CORE
