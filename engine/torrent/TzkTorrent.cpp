#include "torrent/TzkTorrent.h"

namespace TZK {
namespace CPEER {

namespace {

TzkFileDescription NamedFile(const std::string& strFileId, const std::string& strFileName) {
    TzkFileDescription file;
    file.m_fileKey.Set(strFileId.c_str());
    file.m_strFileName = strFileName;
    return file;
}

} // namespace

TzkTorrent::TzkTorrent(const TzkFileDescription& file, const std::string& strRelativeDir)
    : m_file(file), m_strFileId(file.m_fileKey.GetText()), m_strRelativeDir(strRelativeDir) {
    m_status.SetName(file.m_strFileName);
    m_status.SetFileInfo(static_cast<uint64_t>(file.m_nFileSize), file.m_nPieceCount);
}

TzkTorrent::TzkTorrent(const std::string& strFileId, const std::string& strFileName)
    : TzkTorrent(NamedFile(strFileId, strFileName), std::string()) {}

std::string TzkTorrent::GetFolder() const {
    std::lock_guard<std::mutex> guard(m_folderLock);
    return m_strFolder;
}

void TzkTorrent::SetFolder(const std::string& strFolder) {
    std::lock_guard<std::mutex> guard(m_folderLock);
    m_strFolder = strFolder;
}

std::string TzkTorrent::GetFinalPath() const {
    std::lock_guard<std::mutex> guard(m_folderLock);
    return TzkLocalFile::FinalPath(m_strFolder, m_file.m_strFileName);
}

} // namespace CPEER
} // namespace TZK
