/*
 * Checks the downloaded setup program through one descriptor and starts that same descriptor, so
 * every check and the start see one file even if the path is replaced meanwhile. open refuses a
 * final symlink, and fstat, the size, the MD5 and the mode change all act on the descriptor. The
 * first failing step names the problem, and the descriptor is closed on every path after open
 * succeeds.
 */
#include "app/module/InstallerLaunch.h"

#include "platform/ChildProcess.h"

#include <openssl/evp.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrow {
namespace {

// Hashes from offset 0 with pread in 1 MiB chunks and retries reads interrupted by a signal. Any
// failure returns an empty string, which SameDigest never accepts.
std::string Md5OfOpenFile(int fd) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) {
        return {};
    }
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[1 << 20]);
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fd, chunk.get(), 1 << 20, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return {};
        }
        if (got == 0) {
            break;
        }
        EVP_DigestUpdate(context.get(), chunk.get(), static_cast<size_t>(got));
        offset += got;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) {
        return {};
    }
    std::string text;
    // Each byte becomes two lowercase hex digits, high nibble first: 0x3f gives "3f".
    for (unsigned int i = 0; i < length; ++i) {
        static const char* kHex = "0123456789abcdef";
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 0xF];
    }
    return text;
}

bool SameDigest(std::string expected, const std::string& actual) {
    // The expected digest is lowercased so that an uppercase package value matches the lowercase
    // hex.
    for (char& c : expected) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return !actual.empty() && expected == actual;
}

} // namespace

std::string VerifyAndStartInstaller(const InstallerFile& installer) {
    if (installer.folder.empty() || installer.folder.front() != '/') {
        return "the download folder is unknown";
    }
    const std::string path = installer.folder + "/" + installer.name;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return path + ": " + std::strerror(errno);
    }
    std::string problem;
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        problem = path + ": " + std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        problem = path + " is not a regular file";
    } else if (info.st_uid != geteuid()) {
        problem = path + " belongs to another user";
    } else if (info.st_size != installer.size) {
        problem = path + " is not the size of the downloaded setup program";
    } else if (!SameDigest(installer.md5, Md5OfOpenFile(fd))) {
        problem = path + " is not the downloaded setup program (MD5 differs)";
    } else if (fchmod(fd, (info.st_mode & 07777) | S_IXUSR | S_IXGRP | S_IXOTH) != 0) {
        problem = path + ": " + std::strerror(errno);
    } else if (!platform::StartDetachedProgram(fd, {path}, installer.folder)) {
        problem = path + " could not be started";
    }
    close(fd);
    return problem;
}

} // namespace quarrow
