/*
 * Guards the FTP seed list with the object's lock, so one thread may set it while another reads a
 * copy.
 */
#include "torrent/TzkTorrent_Info.h"

namespace TZK {
namespace CPEER {

void TzkTorrent_Info::SetFtpList(const std::vector<std::string>& ftpList) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_ftpList = ftpList;
}

std::vector<std::string> TzkTorrent_Info::GetFtpList() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_ftpList;
}

} // namespace CPEER
} // namespace TZK
