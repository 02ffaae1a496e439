/*
 * Deploys the executable's embedded file table into one fixed folder. PrepareFolder makes that
 * folder and its parent private first. ReleaseAll then writes each file through ReleaseRes, which
 * retries WriteOnce up to kAttempts times. Each failure stores its reason in m_lastError,
 * replacing the one before.
 */
#include "app/launcher/CReleaseResTool.h"

#include "platform/PrivateFolder.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarrow {
namespace {

constexpr int kAttempts = 3;

// Loops on short writes and retries after EINTR. A return of 0 counts as failure, so the loop
// cannot spin forever.
bool WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

CReleaseResTool& CReleaseResTool::Instance() {
    static CReleaseResTool tool;
    return tool;
}

CReleaseResTool::CReleaseResTool()
    : m_folder(platform::TempFolder() + "/P2P.tmp/ashmoor_17") {}

bool CReleaseResTool::PrepareFolder() {
    const std::string parent = platform::TempFolder() + "/P2P.tmp";
    // Parent first, because the deployment folder lies inside it.
    for (const std::string& folder : {parent, m_folder}) {
        if (!platform::EnsurePrivateFolder(folder)) {
            m_lastError = folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

bool CReleaseResTool::ReleaseAll() {
    size_t count = 0;
    const EmbeddedFile* files = EmbeddedFiles(count);
    for (size_t i = 0; i < count; ++i) {
        if (!ReleaseRes(files[i])) {
            return false;
        }
    }
    return true;
}

bool CReleaseResTool::ReleaseRes(const EmbeddedFile& file) {
    if (file.data == nullptr || file.size == 0) {
        m_lastError = std::string(file.name) + ": the executable carries no such file";
        return false;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (WriteOnce(file)) {
            return true;
        }
    }
    return false;
}

bool CReleaseResTool::WriteOnce(const EmbeddedFile& file) {
    const std::string target = m_folder + "/" + file.name;
    std::string temporary = m_folder + "/." + file.name + ".XXXXXX";
    // mkostemp replaces the six X with a unique suffix and creates the file with mode 0600. The
    // leading dot keeps half-written files out of plain listings.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        m_lastError = temporary + ": " + std::strerror(errno);
        return false;
    }
    const mode_t mode = file.executable ? 0755 : 0644;
    const bool written = WriteAll(fd, file.data, file.size) && fchmod(fd, mode) == 0;
    // Saved before close, which may change errno. When the write succeeded but close failed,
    // close's own error is reported instead.
    const int writeError = errno;
    if (close(fd) != 0 || !written) {
        m_lastError = target + ": " + std::strerror(written ? errno : writeError);
        unlink(temporary.c_str());
        return false;
    }
    // Temporary file and target share a folder, so rename replaces the target in one step.
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        m_lastError = target + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace quarrow
