#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TZK {
namespace CPEER {

// One installer version as Version.xml lists it.
struct TzkVersionInfo {
    std::string m_strId;
    std::string m_strTorrentListUrl; // the version's torrent package
    std::string m_strTorrentFileUrl;
    std::vector<std::string> m_vecDownFileUrl; // base URLs of the HTTP mirrors
    int64_t m_nFileSize = 0;                   // bytes; 0 when not given
};

} // namespace CPEER
} // namespace TZK
