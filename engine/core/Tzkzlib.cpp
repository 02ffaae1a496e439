/*
 * Wraps zlib. Compress and Uncompress run compress2 and uncompress on one buffer pair; Compress
 * uses the stored level. Any result other than Z_OK becomes a runtime_error named by ResultName.
 * GzipFile and GunzipFile stream a file through one 64 KiB heap block between stdio and a gzFile,
 * and FilePtr closes the stdio file on every return path.
 */
#include "core/Tzkzlib.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <zlib.h>

namespace TZK::CORE {

namespace {

constexpr unsigned kFileBlock = 64 * 1024;

const char* ResultName(int nResult) {
    switch (nResult) {
    case Z_BUF_ERROR:
        return "Z_BUF_ERROR";
    case Z_MEM_ERROR:
        return "Z_MEM_ERROR";
    case Z_DATA_ERROR:
        return "Z_DATA_ERROR";
    case Z_STREAM_ERROR:
        return "Z_STREAM_ERROR";
    default:
        return "unknown error";
    }
}

struct FileCloser {
    // This deleter runs only for a non-null FILE, because unique_ptr skips the deleter when it is
    // empty.
    void operator()(FILE* pFile) const { fclose(pFile); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

} // namespace

size_t Tzkzlib::CompressBound(size_t nSourceLength) {
    // A destination of at least this many bytes means compress2 cannot fail with Z_BUF_ERROR for
    // lack of space.
    return compressBound(uLong(nSourceLength));
}

bool Tzkzlib::Compress(void* pDest, size_t* pDestLength, const void* pSource,
                       size_t nSourceLength) {
    // The caller's capacity goes to zlib through a local copy. zlib replaces it with the produced
    // size, and that size reaches *pDestLength only on success.
    uLongf nDest = *pDestLength;
    const int nResult =
        compress2(static_cast<Bytef*>(pDest), &nDest, static_cast<const Bytef*>(pSource),
                  uLong(nSourceLength), m_nLevel);
    if (nResult != Z_OK) {
        throw std::runtime_error(std::string("Tzkzlib::compress: ") + ResultName(nResult));
    }
    *pDestLength = nDest;
    return true;
}

bool Tzkzlib::Uncompress(void* pDest, size_t* pDestLength, const void* pSource,
                         size_t nSourceLength) {
    uLongf nDest = *pDestLength;
    const int nResult = uncompress(static_cast<Bytef*>(pDest), &nDest,
                                   static_cast<const Bytef*>(pSource), uLong(nSourceLength));
    if (nResult != Z_OK) {
        throw std::runtime_error(std::string("Tzkzlib::uncompress: ") + ResultName(nResult));
    }
    *pDestLength = nDest;
    return true;
}

bool Tzkzlib::GzipFile(const std::string& strSource, const std::string& strGzip) {
    if (strSource.empty() || strGzip.empty()) {
        return false;
    }
    FilePtr pSource(fopen(strSource.c_str(), "rbe"));
    if (!pSource) {
        return false;
    }
    // gzopen reads the compression level from the mode string: level 6 gives "wb6".
    const std::string strMode = "wb" + std::to_string(m_nLevel);
    gzFile pGzip = gzopen(strGzip.c_str(), strMode.c_str());
    if (pGzip == nullptr) {
        return false;
    }
    std::unique_ptr<char[]> pBlock(new char[kFileBlock]);
    bool bOk = true;
    size_t nRead;
    // The loop ends at end of file, at a read error, or at the first gzwrite that takes fewer
    // bytes than were read.
    while (bOk && (nRead = fread(pBlock.get(), 1, kFileBlock, pSource.get())) > 0) {
        bOk = gzwrite(pGzip, pBlock.get(), unsigned(nRead)) == int(nRead);
    }
    // A zero from fread does not tell end of file from an error, so ferror decides which it was.
    bOk = bOk && !ferror(pSource.get());
    // gzclose writes out the data still pending and the trailer, so its result counts toward
    // success. It is called even after a failure so that the gzFile is freed.
    return gzclose(pGzip) == Z_OK && bOk;
}

bool Tzkzlib::GunzipFile(const std::string& strGzip, const std::string& strDest) {
    if (strGzip.empty() || strDest.empty()) {
        return false;
    }
    gzFile pGzip = gzopen(strGzip.c_str(), "rb");
    if (pGzip == nullptr) {
        return false;
    }
    FilePtr pDest(fopen(strDest.c_str(), "wbe"));
    if (!pDest) {
        // Nothing else owns pGzip, so this early return has to close it by hand.
        gzclose(pGzip);
        return false;
    }
    std::unique_ptr<char[]> pBlock(new char[kFileBlock]);
    bool bOk = true;
    int nRead;
    while ((nRead = gzread(pGzip, pBlock.get(), kFileBlock)) > 0) {
        if (fwrite(pBlock.get(), 1, size_t(nRead), pDest.get()) != size_t(nRead)) {
            bOk = false;
            break;
        }
    }
    // A corrupt stream ends with a negative read; a cut one shows when closing.
    bOk = bOk && nRead == 0;
    bOk = gzclose(pGzip) == Z_OK && bOk;
    // release() takes the FILE away from FilePtr. fclose then runs exactly once, and its result
    // counts, since it reports failures in flushing buffered writes.
    return fclose(pDest.release()) == 0 && bOk;
}

} // namespace TZK::CORE
