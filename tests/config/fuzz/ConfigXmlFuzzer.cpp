// Every reader of the configuration XML on arbitrary documents; the first byte picks the reader.
#include "config/TzkLoadConfig.h"
#include "config/TzkLoadTorrent.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the reader, so an empty input has nothing to run.
    if (size == 0) {
        return 0;
    }
    tinyxml2::XMLDocument document;
    // The rest of the input is the document; text that does not parse never reaches a reader.
    if (document.Parse(reinterpret_cast<const char*>(data + 1), size - 1) !=
        tinyxml2::XML_SUCCESS) {
        return 0;
    }
    TZK::CPEER::TzkLoadConfig config;
    // Host names never leave the process.
    config.SetHostResolver([](const std::string& host, uint32_t& ip) {
        // Any non-empty host resolves to its own length, which keeps results repeatable.
        ip = static_cast<uint32_t>(host.size());
        return !host.empty();
    });
    // An empty mirror and two file paths give the seed and torrent-list readers state to work on.
    config.m_vecDownFileUrl = {"http://mirror/", ""};
    config.m_vecTorrentFile = {{"/p/a.xml", "", 0}, {"/p/b.xml", "", 0}};
    std::vector<std::string> names{"a.xml", "b.xml"};
    switch (data[0] % 5) {
    case 0:
        config.ReadServerConfig(document);
        break;
    case 1:
        config.ReadAttributeConfig(document);
        break;
    case 2:
        config.ReadVersionConfig(document);
        // Whatever was read, the newest version must be one of the stored ones.
        if (!config.m_mapVersion.empty() && !config.HasVersion(config.GetLatestVersion())) {
            __builtin_trap();
        }
        break;
    case 3:
        config.ReadTorrentConfig(document, names);
        // names must stay parallel to the file list after the read.
        if (names.size() != config.m_vecTorrentFile.size()) {
            __builtin_trap();
        }
        break;
    default: {
        TZK::CPEER::TzkLoadTorrent reader;
        const bool ok = reader.ReadTorrent(document);
        const auto& description = reader.GetFileDescription();
        // Traps unless success goes with a positive piece count and exactly one digest per piece.
        if (ok != (description.m_nPieceCount > 0) ||
            description.m_pieceDigests.size() != description.m_nPieceCount) {
            __builtin_trap();
        }
        break;
    }
    }
    return 0;
}
