/*
 * Computes MD5 digests through OpenSSL's EVP interface. md5 wraps one digest context that restarts
 * after each Final, and Md5Text turns a digest into hex. MD5File streams a file prefix through an
 * md5 object in 1 MiB positional reads and returns null on any failure.
 */
#include "core/TzkMD5.h"

#include "core/TzkLog.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <fcntl.h>
#include <memory>
#include <new>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TZK::CORE {

namespace {

// Large reads: the final check hashes whole package files.
constexpr size_t kReadBlock = 1 << 20;

// Owns a POSIX descriptor and closes it when the scope ends, so each early return in MD5File
// releases the file.
class FileDescriptor {
public:
    explicit FileDescriptor(int nFd) : m_nFd(nFd) {}
    ~FileDescriptor() {
        if (m_nFd >= 0) {
            close(m_nFd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_nFd; }

private:
    int m_nFd;
};

} // namespace

md5::md5() : m_pContext(EVP_MD_CTX_new()) {
    if (m_pContext == nullptr) {
        // A failed context allocation surfaces as bad_alloc, which MD5File catches.
        throw std::bad_alloc();
    }
    Reset();
}

md5::~md5() {
    EVP_MD_CTX_free(m_pContext);
}

void md5::Reset() {
    EVP_DigestInit_ex(m_pContext, EVP_md5(), nullptr);
}

void md5::Update(const void* pData, size_t nLength) {
    EVP_DigestUpdate(m_pContext, pData, nLength);
}

void md5::Final(uint8_t digest[kBytes]) {
    unsigned int nLength = 0;
    EVP_DigestFinal_ex(m_pContext, digest, &nLength);
    Reset();
}

std::string md5::FinalHex() {
    uint8_t digest[kBytes];
    Final(digest);
    return Md5Text(digest);
}

std::string Md5Text(const uint8_t digest[md5::kBytes]) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text(2 * md5::kBytes, '0');
    for (size_t i = 0; i < md5::kBytes; ++i) {
        // The high nibble comes first: the byte 0xA5 becomes 'a' then '5'.
        text[2 * i] = kDigits[digest[i] >> 4];
        text[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    return text;
}

char* MD5File(const std::string& strPath, int64_t nLength, char szOut[33]) {
    try {
        FileDescriptor file(open(strPath.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.Get() < 0) {
            return nullptr;
        }
        struct stat info {};
        // The requested length must be positive and no larger than the file's current size.
        if (fstat(file.Get(), &info) != 0 || nLength <= 0 || nLength > info.st_size) {
            return nullptr;
        }
        posix_fadvise(file.Get(), 0, nLength, POSIX_FADV_SEQUENTIAL);
        std::unique_ptr<uint8_t[]> pBlock(new uint8_t[kReadBlock]);
        md5 digest;
        int64_t nOffset = 0;
        while (nOffset < nLength) {
            const size_t nWant = size_t(std::min<int64_t>(nLength - nOffset, kReadBlock));
            // pread reads at an explicit offset, so after a short read the next iteration
            // continues from where it stopped.
            const ssize_t nRead = pread(file.Get(), pBlock.get(), nWant, nOffset);
            if (nRead < 0 && errno == EINTR) {
                continue;
            }
            // A zero return means the file ended before nLength bytes, for example because it
            // shrank after fstat; it fails the same way as a read error.
            if (nRead <= 0) {
                WriteLog("%s , read failed at %" PRId64 " of %s", "TZK::CORE::MD5File", nOffset,
                         strPath.c_str());
                return nullptr;
            }
            digest.Update(pBlock.get(), size_t(nRead));
            nOffset += nRead;
        }
        const std::string text = digest.FinalHex();
        // FinalHex yields 32 digits, so szOut receives 32 characters plus the terminator at index
        // 32.
        text.copy(szOut, text.size());
        szOut[text.size()] = '\0';
        return szOut;
    } catch (const std::exception& e) {
        WriteLog("%s , %s", "TZK::CORE::MD5File", e.what());
        return nullptr;
    }
}

} // namespace TZK::CORE
