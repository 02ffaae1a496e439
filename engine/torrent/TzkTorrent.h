#pragma once

#include "torrent/TzkTorrent_Status.h"

#include <string>

namespace TZK {
namespace CPEER {

// One file of the download: its id (the 32-character MD5 text), its name and its status.
class TzkTorrent {
public:
    TzkTorrent(const std::string& strFileId, const std::string& strFileName)
        : m_strFileId(strFileId) {
        m_status.SetName(strFileName);
    }
    virtual ~TzkTorrent() = default;
    TzkTorrent(const TzkTorrent&) = delete;
    TzkTorrent& operator=(const TzkTorrent&) = delete;

    const std::string& GetFileId() const { return m_strFileId; }
    const std::string& GetFileName() const { return m_status.GetName(); }
    TzkTorrent_Status& GetStatus() { return m_status; }
    const TzkTorrent_Status& GetStatus() const { return m_status; }

private:
    std::string m_strFileId;
    TzkTorrent_Status m_status;
};

} // namespace CPEER
} // namespace TZK
