#pragma once

#include <cstdint>
#include <string>

namespace TZK {
namespace CPEER {

// One per-file description extracted from a torrent package.
struct TzkTorrentFileEntry {
    std::string m_strPath;        // local path of the extracted description
    std::string m_strRelativeDir; // empty for entries from a package
    int64_t m_nSize = 0;          // 0 for entries from a package
};

} // namespace CPEER
} // namespace TZK
