#pragma once

#include "config/TzkFileDescription.h"
#include "torrent/TzkLocalFile.h"
#include "torrent/TzkTorrent_Status.h"

#include <atomic>
#include <mutex>
#include <string>

namespace TZK {
namespace CPEER {

// One file of the download: its description, where it lies, what was found of it on disk, and
// its status. The manager creates it and gives it its file; its download work builds on that.
class TzkTorrent {
public:
    TzkTorrent(const TzkFileDescription& file, const std::string& strRelativeDir);
    // A torrent known only by its file id and name (no pieces).
    TzkTorrent(const std::string& strFileId, const std::string& strFileName);
    virtual ~TzkTorrent() = default;
    TzkTorrent(const TzkTorrent&) = delete;
    TzkTorrent& operator=(const TzkTorrent&) = delete;

    // The key of the torrent table: the file's 32-character MD5 text.
    const std::string& GetFileId() const { return m_strFileId; }
    const std::string& GetFileName() const { return m_file.m_strFileName; }
    const TzkFileDescription& GetFileDescription() const { return m_file; }
    const std::string& GetRelativeDir() const { return m_strRelativeDir; }

    // The folder the file lies in; empty until the manager places the file.
    std::string GetFolder() const;
    void SetFolder(const std::string& strFolder);
    // P: the folder joined with the file name.
    std::string GetFinalPath() const;

    TzkFileKind GetFileKind() const { return m_nFileKind.load(); }
    void SetFileKind(TzkFileKind nKind) { m_nFileKind.store(nKind); }
    // Set when the file was found complete on disk.
    bool IsFinished() const { return m_bFinished.load(); }
    void SetFinished(bool bFinished) { m_bFinished.store(bFinished); }

    TzkTorrent_Status& GetStatus() { return m_status; }
    const TzkTorrent_Status& GetStatus() const { return m_status; }

private:
    const TzkFileDescription m_file;
    const std::string m_strFileId;
    const std::string m_strRelativeDir;

    mutable std::mutex m_folderLock;
    std::string m_strFolder;
    std::atomic<TzkFileKind> m_nFileKind{FILE_KIND_NONE};
    std::atomic<bool> m_bFinished{false};
    TzkTorrent_Status m_status;
};

} // namespace CPEER
} // namespace TZK
