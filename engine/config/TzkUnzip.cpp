/*
 * Unpacks ZIP configuration packages with minizip into a target folder. An Extractor is bound to
 * one open archive and extracts whichever member the archive is positioned on. It checks the name,
 * encryption flag, duplicates and size limits first, then creates parent folders and streams the
 * data to a new file. UncompressFileFolder walks every member through one Extractor, so its name
 * set and running byte total cover the whole archive. UncompressFile uses only the first member.
 * Each failure is logged and makes the whole call fail.
 */
#include "config/TzkUnzip.h"

#include "core/TzkLog.h"
#include "platform/PrivateFolder.h"

#include <minizip/unzip.h>

#include <cerrno>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TZK {
namespace CPEER {

using TZK::CORE::WriteLog;

namespace {

constexpr const char* kLogName = "TZK::CPEER::TzkUnzip";
constexpr size_t kMaxNameLength = 1024;
constexpr size_t kMaxComponentLength = 255;
constexpr size_t kCopyBlock = size_t{64} * 1024;

// Lets the unique_ptr close the archive on every return path; no close happens when unzOpen64
// returned null.
struct ArchiveCloser {
    void operator()(void* pArchive) const { unzClose(pArchive); }
};
using Archive = std::unique_ptr<void, ArchiveCloser>;

// Closes the descriptor when WriteMember returns, including its early failure returns.
struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

// Creates the folders of a relative path below the target, each a real folder of this user.
bool MakeParents(const std::string& strFolder, const std::string& strRelative) {
    // Creates each prefix ending at a slash, outermost first: for "a/b/c.xml" it makes "a" and
    // then "a/b". A name without a slash creates nothing.
    size_t slash = strRelative.find('/');
    while (slash != std::string::npos) {
        if (!platform::EnsurePrivateFolder(strFolder + "/" + strRelative.substr(0, slash))) {
            return false;
        }
        slash = strRelative.find('/', slash + 1);
    }
    return true;
}

class Extractor {
public:
    Extractor(void* pArchive, std::string strFolder)
        : m_pArchive(pArchive), m_strFolder(std::move(strFolder)) {}

    // Extracts the current member; strRelative is empty for a folder entry.
    bool ExtractCurrent(std::string& strRelative) {
        unz_file_info64 info{};
        char szName[kMaxNameLength + 1] = {};
        if (unzGetCurrentFileInfo64(m_pArchive, &info, szName, sizeof(szName), nullptr, 0, nullptr,
                                    0) != UNZ_OK) {
            WriteLog("%s,member header unreadable", kLogName);
            return false;
        }
        // A name is refused if it reached the buffer limit or fails NormaliseMemberName. After
        // this check the name is non-empty, which the read of its last character below relies on.
        if (info.size_filename > kMaxNameLength ||
            !NormaliseMemberName(std::string(szName, info.size_filename), strRelative)) {
            WriteLog("%s,refused member name=%s", kLogName, szName);
            return false;
        }
        // Bit 0 of the ZIP general-purpose flag marks an encrypted member.
        if ((info.flag & 1U) != 0) {
            WriteLog("%s,encrypted member refused,name=%s", kLogName, szName);
            return false;
        }
        // The set holds normalised names, so "a\b", "./a/b" and "a//b" all collide with an earlier
        // "a/b". Folder entries are recorded too.
        if (!m_names.insert(strRelative).second) {
            WriteLog("%s,duplicate member refused,name=%s", kLogName, szName);
            return false;
        }
        if (!MakeParents(m_strFolder, strRelative)) {
            WriteLog("%s,cannot create folder for member=%s,errno=%d", kLogName, szName, errno);
            return false;
        }
        // The raw name is tested because normalisation drops the trailing separator; "dir/"
        // normalises to "dir" and is made as a folder.
        const char last = szName[info.size_filename - 1];
        if (last == '/' || last == '\\') {
            if (!platform::EnsurePrivateFolder(m_strFolder + "/" + strRelative)) {
                WriteLog("%s,cannot create folder member=%s,errno=%d", kLogName, szName, errno);
                return false;
            }
            strRelative.clear();
            return true;
        }
        return WriteMember(strRelative, info.uncompressed_size);
    }

private:
    bool WriteMember(const std::string& strRelative, uint64_t nDeclaredSize) {
        if (unzOpenCurrentFile(m_pArchive) != UNZ_OK) {
            WriteLog("%s,member unreadable,name=%s", kLogName, strRelative.c_str());
            return false;
        }
        const std::string path = m_strFolder + "/" + strRelative;
        FdCloser file{
            open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (file.fd < 0) {
            WriteLog("%s,cannot write member=%s,errno=%d", kLogName, path.c_str(), errno);
            unzCloseCurrentFile(m_pArchive);
            return false;
        }
        uint64_t nWritten = 0;
        std::unique_ptr<char[]> buffer(new char[kCopyBlock]);
        for (;;) {
            // The limits are tested after every block, so a member is abandoned as soon as it
            // exceeds its declared size or either size limit. m_nTotal counts bytes from all
            // members extracted by this Extractor.
            const int n = unzReadCurrentFile(m_pArchive, buffer.get(), kCopyBlock);
            if (n == 0) {
                break;
            }
            nWritten += n > 0 ? static_cast<uint64_t>(n) : 0;
            m_nTotal += n > 0 ? static_cast<uint64_t>(n) : 0;
            if (n < 0 || nWritten > kMaxUnzipMemberSize || m_nTotal > kMaxUnzipTotalSize ||
                nWritten > nDeclaredSize) {
                WriteLog("%s,member broken or too large,name=%s,result=%d", kLogName,
                         strRelative.c_str(), n);
                unzCloseCurrentFile(m_pArchive);
                return false;
            }
            if (!WriteAll(file.fd, buffer.get(), static_cast<size_t>(n))) {
                WriteLog("%s,write failed,name=%s,errno=%d", kLogName, path.c_str(), errno);
                unzCloseCurrentFile(m_pArchive);
                return false;
            }
        }
        // Reports a CRC mismatch of the whole member.
        if (unzCloseCurrentFile(m_pArchive) != UNZ_OK || nWritten != nDeclaredSize) {
            WriteLog("%s,member failed its check,name=%s", kLogName, strRelative.c_str());
            return false;
        }
        return true;
    }

    static bool WriteAll(int fd, const char* pData, size_t nLength) {
        while (nLength > 0) {
            const ssize_t n = write(fd, pData, nLength);
            // A write interrupted by a signal is retried. A short write continues from where it
            // stopped.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            pData += n;
            nLength -= static_cast<size_t>(n);
        }
        return true;
    }

    void* m_pArchive;
    std::string m_strFolder;
    std::set<std::string> m_names;
    // Running total of decompressed bytes across every member, checked against kMaxUnzipTotalSize.
    uint64_t m_nTotal = 0;
};

Archive OpenArchive(const std::string& strArchive) {
    Archive archive(unzOpen64(strArchive.c_str()));
    if (!archive) {
        WriteLog("%s,not a readable archive,path=%s", kLogName, strArchive.c_str());
    }
    return archive;
}

} // namespace

bool NormaliseMemberName(const std::string& strName, std::string& strRelative) {
    strRelative.clear();
    if (strName.empty() || strName.size() > kMaxNameLength || strName[0] == '/' ||
        strName[0] == '\\') {
        return false;
    }
    std::string component;
    // Ends one component: ".." refuses the name, while empty and "." components are dropped. For
    // example "docs\./cfg.xml" becomes "docs/cfg.xml", and "a/../b" is refused.
    const auto flush = [&]() {
        if (component == "..") {
            return false;
        }
        if (!component.empty() && component != ".") {
            if (component.size() > kMaxComponentLength) {
                return false;
            }
            strRelative += (strRelative.empty() ? "" : "/") + component;
        }
        component.clear();
        return true;
    };
    for (const char c : strName) {
        // Any control character, including NUL, refuses the name.
        if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
        if (c == '/' || c == '\\') {
            if (!flush()) {
                return false;
            }
        } else {
            component.push_back(c);
        }
    }
    // A name made only of separators and dots, such as "./", yields nothing and is refused.
    return flush() && !strRelative.empty();
}

bool UncompressFileFolder(const std::string& strArchive, const std::string& strFolder,
                          std::vector<std::string>& vecMembers) {
    vecMembers.clear();
    Archive archive = OpenArchive(strArchive);
    if (!archive) {
        return false;
    }
    Extractor extractor(archive.get(), strFolder);
    int result = unzGoToFirstFile(archive.get());
    while (result == UNZ_OK) {
        // The count covers only listed files, since folder entries are not pushed. The check runs
        // before each extraction, so an archive with more files than the limit fails.
        if (vecMembers.size() >= kMaxUnzipMembers) {
            WriteLog("%s,too many members,path=%s", kLogName, strArchive.c_str());
            vecMembers.clear();
            return false;
        }
        std::string relative;
        if (!extractor.ExtractCurrent(relative)) {
            // On any failure the list is emptied, but files already written stay in the folder.
            vecMembers.clear();
            return false;
        }
        if (!relative.empty()) {
            vecMembers.push_back(relative);
        }
        result = unzGoToNextFile(archive.get());
    }
    // The walk must end with the end-of-list code; any other code means the central directory
    // could not be read.
    if (result != UNZ_END_OF_LIST_OF_FILE) {
        WriteLog("%s,archive directory broken,path=%s,result=%d", kLogName, strArchive.c_str(),
                 result);
        vecMembers.clear();
        return false;
    }
    return true;
}

bool UncompressFile(const std::string& strArchive, const std::string& strFolder) {
    Archive archive = OpenArchive(strArchive);
    if (!archive || unzGoToFirstFile(archive.get()) != UNZ_OK) {
        return false;
    }
    Extractor extractor(archive.get(), strFolder);
    std::string relative;
    // A first member that is a folder entry leaves relative empty, so the call fails.
    return extractor.ExtractCurrent(relative) && !relative.empty();
}

} // namespace CPEER
} // namespace TZK
