#pragma once

#include "config/TzkFileId.h"
#include "core/TzkDigest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TZK {
namespace CPEER {

// One package file as its torrent description gives it: what the torrent downloads and how
// every piece is verified.
struct TzkFileDescription {
    TzkFileId m_fileKey; // the file's MD5 text
    uint32_t m_nPieceCount = 0;
    uint32_t m_nPieceSize = 0;
    int64_t m_nFileSize = 0;
    std::string m_strFileName;
    std::string m_strSecondText;
    bool m_bCheck = false;
    std::vector<TZK::CORE::TzkDigest> m_pieceDigests; // in piece order

    void Reset() { *this = TzkFileDescription(); }
};

} // namespace CPEER
} // namespace TZK
