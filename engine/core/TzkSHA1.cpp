/*
 * Wraps one OpenSSL EVP digest context per object. The constructor creates the context and starts
 * a SHA-1 digest, Update feeds bytes into it, Final extracts the result and restarts the digest,
 * and the destructor frees the context.
 */
#include "core/TzkSHA1.h"

#include <new>
#include <openssl/evp.h>

namespace TZK::CORE {

CSHA1::CSHA1() : m_pContext(EVP_MD_CTX_new()) {
    if (m_pContext == nullptr) {
        // The constructor throws when the context cannot be created, so no object ever holds a
        // null context.
        throw std::bad_alloc();
    }
    Reset();
}

CSHA1::~CSHA1() {
    EVP_MD_CTX_free(m_pContext);
}

void CSHA1::Reset() {
    EVP_DigestInit_ex(m_pContext, EVP_sha1(), nullptr);
}

void CSHA1::Update(const void* pData, size_t nLength) {
    EVP_DigestUpdate(m_pContext, pData, nLength);
}

TzkDigest CSHA1::Final() {
    uint8_t bytes[EVP_MAX_MD_SIZE];
    unsigned int nLength = 0;
    EVP_DigestFinal_ex(m_pContext, bytes, &nLength);
    // Restarting here lets the same object begin its next digest without an explicit Reset.
    Reset();
    return TzkDigest(bytes);
}

TzkDigest CSHA1::Hash(const void* pData, size_t nLength) {
    CSHA1 sha1;
    sha1.Update(pData, nLength);
    return sha1.Final();
}

} // namespace TZK::CORE
