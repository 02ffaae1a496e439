#pragma once

#include "config/TzkFileDescription.h"

#include <mutex>
#include <string>
#include <vector>

namespace TZK {
namespace CPEER {

// The description of the file a torrent downloads, and the FTP seeds the configuration names
// for it (kept for the monitor; no download path reads them).
class TzkTorrent_Info {
public:
    explicit TzkTorrent_Info(const TzkFileDescription& file) : m_file(file) {}

    const TzkFileDescription& GetFileDescription() const { return m_file; }
    void SetFtpList(const std::vector<std::string>& ftpList);
    std::vector<std::string> GetFtpList() const;

private:
    const TzkFileDescription m_file;
    mutable std::mutex m_lock;
    std::vector<std::string> m_ftpList;
};

} // namespace CPEER
} // namespace TZK
