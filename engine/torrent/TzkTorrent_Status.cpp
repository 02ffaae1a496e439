#include "torrent/TzkTorrent_Status.h"

namespace TZK {
namespace CPEER {

std::string TzkTorrent_Status::GetName() const {
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_strName;
}

void TzkTorrent_Status::SetName(const std::string& strName) {
    std::lock_guard<std::mutex> guard(m_textLock);
    m_strName = strName;
}

std::string TzkTorrent_Status::GetErrorText() const {
    std::lock_guard<std::mutex> guard(m_textLock);
    return m_strErrorText;
}

void TzkTorrent_Status::SetErrorText(const std::string& strText) {
    std::lock_guard<std::mutex> guard(m_textLock);
    m_strErrorText = strText;
}

void TzkTorrent_Status::SetFileInfo(uint64_t nFileSize, uint32_t nPieceCount) {
    m_nFileSize.store(nFileSize);
    m_nPieceCount.store(nPieceCount);
}

void TzkTorrent_Status::AddDownloadBytes(uint64_t nFromPeers, uint64_t nFromHttp) {
    m_nPeerBytes.fetch_add(nFromPeers);
    m_nHttpBytes.fetch_add(nFromHttp);
    m_nVerifiedBytes.fetch_add(nFromPeers + nFromHttp);
}

void TzkTorrent_Status::ResetFigures() {
    m_nVerifiedBytes.store(0);
    m_nPeerBytes.store(0);
    m_nHttpBytes.store(0);
    m_nAllocatedLength.store(0);
    SetErrorText(std::string());
}

} // namespace CPEER
} // namespace TZK
