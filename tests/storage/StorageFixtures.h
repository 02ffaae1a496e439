#pragma once

#include "config/TzkFileId.h"
#include "core/TzkDigest.h"
#include "storage/GP2PFile.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace storagetest {

// A package file as its torrent describes it, with the bytes it must end up holding.
struct PackageFile {
    std::string content;
    uint32_t pieceSize = 0;
    uint32_t pieceCount = 0;
    TZK::CPEER::TzkFileId id; // the MD5 text of the content
    std::vector<TZK::CORE::TzkDigest> hashes;

    std::string Piece(uint32_t index) const;
    int64_t Size() const { return int64_t(content.size()); }
};

PackageFile MakePackageFile(size_t size, uint32_t pieceSize, unsigned seed);

// NewFile of the first form for that file.
int32_t Open(TZK::P2P::GP2PFile& file, const PackageFile& package,
             const std::filesystem::path& path, int32_t mode);
// Stores the pieces marked '1' in `which` (every piece when it is empty).
void StorePieces(TZK::P2P::GP2PFile& file, const PackageFile& package, const std::string& which);
// Runs AllocationSpace until the pre-allocation completes; the number of calls it took.
int AllocateAll(TZK::P2P::GP2PFile& file);

// "1.1" -> {'1', 0, '1'}: piece maps written as text in tables.
std::vector<uint8_t> Map(const std::string& text);
std::string MapText(const std::vector<uint8_t>& map);

// Hex text (spaces and line breaks ignored) -> bytes, and back.
std::vector<uint8_t> Hex(const std::string& text);
std::string ToHex(const std::vector<uint8_t>& bytes);

std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);

// A peer id whose first byte orders it in the peer table.
TZK::CORE::TzkDigest PeerId(uint8_t first, uint8_t second = 0);

} // namespace storagetest
