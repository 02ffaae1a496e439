#pragma once

#include "config/TzkDownloadConfigFile.h"
#include "config/TzkFileDescription.h"
#include "config/TzkLoadXmlFile.h"

#include <memory>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace TZK {
namespace CPEER {

// Reads one per-file torrent description (size, MD5, piece size and count, one SHA-1 per piece).
// A description is taken only whole and consistent: its piece count must match its size and
// piece size and the number of digests.
class TzkLoadTorrent {
public:
    static constexpr int kErrorXml = 101;
    // The largest piece a description may have, and quarrow-pack may write: every piece in flight
    // and in a write cache takes this much memory. HTTP pieces are delivered locally, whatever
    // their size; peers send pieces larger than one wire message in blocks.
    static constexpr uint32_t kMaxPieceSize = 16u * 1024 * 1024;

    TzkLoadTorrent();
    virtual ~TzkLoadTorrent();
    TzkLoadTorrent(const TzkLoadTorrent&) = delete;
    TzkLoadTorrent& operator=(const TzkLoadTorrent&) = delete;

    // Loads the description at strPath; on any failure nError becomes 101 and the description
    // is left empty.
    bool Load(int& nError, const std::string& strPath, TzkProgressCallback pfnProgress,
              void* pUser);
    // Parses a loaded document into the description.
    bool ReadTorrent(const tinyxml2::XMLDocument& document);

    const TzkFileDescription& GetFileDescription() const { return m_fileDescription; }

    // The file name becomes a local path: it must name one file in the download folder (no
    // folder separator, not "." or "..", no control characters, at most 255 bytes).
    static bool IsPlainFileName(const std::string& strName);

private:
    bool ReadFile(const tinyxml2::XMLElement* pFile);

    TzkLoadXmlFile m_xmlFile;
    std::unique_ptr<tinyxml2::XMLDocument> m_pDocument;
    TzkFileDescription m_fileDescription;
};

} // namespace CPEER
} // namespace TZK
