#pragma once

#include <cstddef>
#include <string>

namespace TZK::CORE {

class TzkcompressI {
public:
    virtual ~TzkcompressI() = default;
    virtual bool GzipFile(const std::string& strSource, const std::string& strGzip) = 0;
    virtual bool Compress(void* pDest, size_t* pDestLength, const void* pSource,
                          size_t nSourceLength) = 0;
    virtual bool GunzipFile(const std::string& strGzip, const std::string& strDest) = 0;
    virtual bool Uncompress(void* pDest, size_t* pDestLength, const void* pSource,
                            size_t nSourceLength) = 0;
};

// zlib buffers and gzip files. Compress/Uncompress return true on success and throw
// std::runtime_error on every failure, with texts such as "Tzkzlib::uncompress: Z_BUF_ERROR"
// or "Tzkzlib::uncompress: Z_DATA_ERROR" (corrupt input); *pDestLength is the destination size
// on entry and the bytes produced on return.
class Tzkzlib : public TzkcompressI {
public:
    static constexpr int kDefaultLevel = 6;

    explicit Tzkzlib(int nLevel = kDefaultLevel) : m_nLevel(nLevel) {}

    // False when a path is empty, a file cannot be opened or a read/write fails.
    bool GzipFile(const std::string& strSource, const std::string& strGzip) override;
    bool Compress(void* pDest, size_t* pDestLength, const void* pSource,
                  size_t nSourceLength) override;
    bool GunzipFile(const std::string& strGzip, const std::string& strDest) override;
    bool Uncompress(void* pDest, size_t* pDestLength, const void* pSource,
                    size_t nSourceLength) override;

    // zlib's bound on the compressed size of nSourceLength bytes.
    static size_t CompressBound(size_t nSourceLength);

private:
    int m_nLevel;
};

} // namespace TZK::CORE
