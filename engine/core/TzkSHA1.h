#pragma once

#include "core/TzkDigest.h"
#include "core/TzkObjectCount.h"

#include <cstddef>
#include <cstdint>

using EVP_MD_CTX = struct evp_md_ctx_st;

namespace TZK::CORE {

// SHA-1 (OpenSSL EVP). One thread at a time per object.
class CSHA1 : public TZK::TzkObjectCountT<CSHA1> {
public:
    CSHA1();
    ~CSHA1() override;
    CSHA1(const CSHA1&) = delete;
    CSHA1& operator=(const CSHA1&) = delete;

    void Reset();
    void Update(const void* pData, size_t nLength);
    // Finishes the digest; the object is ready for a new one afterwards (Reset is implied).
    TzkDigest Final();

    // The digest of one buffer.
    static TzkDigest Hash(const void* pData, size_t nLength);

private:
    EVP_MD_CTX* m_pContext;
};

} // namespace TZK::CORE
