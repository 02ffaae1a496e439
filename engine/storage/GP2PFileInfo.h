#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TZK::P2P {

// The resume record of one data file, kept next to it as "<data path>.info". On disk every
// integer is little-endian and the fields follow each other without gaps:
//   0 u64 record size (104 + N)   8 u64 allocated length   16 u64 piece count N
//  24 u64 piece size             32 u64 file size         40 32 bytes file id text
//  72 N bytes piece map ('1' stored and verified, 0x00 missing)
//  72+N u64 bytes from peers  80+N u64 bytes over HTTP  88+N u32 pieces from peers
//  92+N u32 pieces over HTTP  96+N u64 bytes uploaded
struct GP2PFileInfo {
    static constexpr size_t kIdLength = 32;
    static constexpr uint64_t kMapOffset = 72;
    static constexpr uint64_t kFixedSize = 104; // everything but the piece map
    // Piece counts above this do not fit a record the byte stream can hold.
    static constexpr uint64_t kMaxPieceCount = 0x7FFFFFFF;

    uint64_t m_nAllocatedLength = 0;
    uint64_t m_nPieceSize = 0;
    uint64_t m_nFileSize = 0;
    char m_szFileId[kIdLength] = {};
    std::vector<uint8_t> m_PieceMap; // N bytes; its size is the piece count
    uint64_t m_nPeerBytes = 0;
    uint64_t m_nHttpBytes = 0;
    uint32_t m_nPeerPieces = 0;
    uint32_t m_nHttpPieces = 0;
    uint64_t m_nUploadBytes = 0;

    static uint64_t RecordSize(uint64_t nPieceCount) { return kFixedSize + nPieceCount; }
    uint64_t GetPieceCount() const { return m_PieceMap.size(); }

    // The record's bytes, written through the byte stream. Empty when the piece count is above
    // kMaxPieceCount or memory runs out.
    std::vector<uint8_t> Encode() const;

    // Parses a record whose piece count must be nExpectedPieces. Every length is checked before
    // it is read; trailing bytes past the record are ignored. The header must be consistent:
    // the record size field equals 104 + N, the piece size is not 0, the pieces cover the file
    // exactly (N = ceil(file size / piece size)) and no more than the file is allocated. Map
    // bytes other than '1' read as missing. On failure the reason is in *pError (may be null).
    bool Decode(const uint8_t* pBytes, size_t nLength, uint64_t nExpectedPieces,
                std::string* pError);
};

} // namespace TZK::P2P
