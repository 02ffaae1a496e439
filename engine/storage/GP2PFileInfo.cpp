/*
 * Turns one file's resume record into bytes and back through the byte stream. Encode sizes a
 * zeroed buffer to 104 bytes plus one per piece and writes the fields in the on-disk order the
 * header gives. Decode checks the input against that same size before reading anything, checks
 * that the header agrees with itself, and fills a separate record that replaces *this only at the
 * end. A failed decode therefore leaves the object unchanged.
 */
#include "storage/GP2PFileInfo.h"

#include "core/TzkStream.h"

#include <algorithm>
#include <new>

namespace TZK::P2P {

namespace {

// Returns false in every case, so a failing check can return this call directly; with a null
// pError the reason is dropped.
bool Fail(std::string* pError, const std::string& strReason) {
    if (pError != nullptr) {
        *pError = strReason;
    }
    return false;
}

} // namespace

std::vector<uint8_t> GP2PFileInfo::Encode() const {
    const uint64_t nPieces = GetPieceCount();
    // The stream's length is 32 bits, so a larger map could not be written whole; the empty result
    // tells the caller nothing was encoded.
    if (nPieces > kMaxPieceCount) {
        return {};
    }
    const uint64_t nSize = RecordSize(nPieces);
    std::vector<uint8_t> bytes;
    // A failed allocation gives the same empty result as an oversized map, so callers test only
    // for emptiness.
    try {
        bytes.assign(nSize, 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    CORE::TzkStream stream(bytes.data(), static_cast<uint32_t>(nSize));
    stream.ResetWrite();
    // This order is the record layout and must match the reads in Decode; the chain stops at the
    // first write that fails.
    const bool bOk = stream.WriteValue(nSize) && stream.WriteValue(m_nAllocatedLength) &&
                     stream.WriteValue(nPieces) && stream.WriteValue(m_nPieceSize) &&
                     stream.WriteValue(m_nFileSize) && stream.WriteBytes(m_szFileId, kIdLength) &&
                     stream.WriteBytes(m_PieceMap.data(), static_cast<uint32_t>(nPieces)) &&
                     stream.WriteValue(m_nPeerBytes) && stream.WriteValue(m_nHttpBytes) &&
                     stream.WriteValue(m_nPeerPieces) && stream.WriteValue(m_nHttpPieces) &&
                     stream.WriteValue(m_nUploadBytes);
    if (!bOk || stream.GetDataLength() != nSize) {
        return {};
    }
    return bytes;
}

bool GP2PFileInfo::Decode(const uint8_t* pBytes, size_t nLength, uint64_t nExpectedPieces,
                          std::string* pError) {
    if (pBytes == nullptr || nLength < kFixedSize) {
        return Fail(pError, "shorter than the fixed fields");
    }
    if (nExpectedPieces > kMaxPieceCount) {
        return Fail(pError, "piece count out of range");
    }
    const uint64_t nSize = RecordSize(nExpectedPieces);
    if (nLength < nSize) {
        return Fail(pError, "shorter than its piece map");
    }
    // The record is at most 104 + 0x7FFFFFFF bytes, so its length fits the stream's cursor.
    CORE::TzkStream stream(const_cast<uint8_t*>(pBytes), static_cast<uint32_t>(nSize));
    uint64_t nRecordSize = 0;
    uint64_t nAllocated = 0;
    uint64_t nPieces = 0;
    uint64_t nPieceSize = 0;
    uint64_t nFileSize = 0;
    char szId[kIdLength] = {};
    if (!stream.ReadValue(&nRecordSize) || !stream.ReadValue(&nAllocated) ||
        !stream.ReadValue(&nPieces) || !stream.ReadValue(&nPieceSize) ||
        !stream.ReadValue(&nFileSize) || !stream.ReadBytes(szId, kIdLength)) {
        return Fail(pError, "header unreadable");
    }
    if (nPieces != nExpectedPieces) {
        return Fail(pError, "piece count differs");
    }
    if (nRecordSize != nSize) {
        return Fail(pError, "record size field differs");
    }
    // A zero would be a division by zero in the coverage check below, and a value above 32 bits
    // could not survive the narrowing to uint32_t in ReadDownFileInfo.
    if (nPieceSize == 0 || nPieceSize > UINT32_MAX) {
        return Fail(pError, "piece size out of range");
    }
    // N = ceil(file size / piece size), written so that nothing can overflow.
    const bool bCovers = nPieces == 0 ? nFileSize == 0
                                      : nFileSize > (nPieces - 1) * nPieceSize &&
                                            (nFileSize - 1) / nPieceSize == nPieces - 1;
    // Take file size 10, piece size 4 and 3 pieces: 10 > 8 and (10 - 1) / 4 = 2, so the check
    // passes. With file size 8 the first test fails, since 2 pieces would do. An empty map
    // requires an empty file. The INT64_MAX bound lets the size be read back as a signed 64-bit
    // value.
    if (!bCovers || nFileSize > uint64_t(INT64_MAX)) {
        return Fail(pError, "pieces do not cover the file size");
    }
    if (nAllocated > nFileSize) {
        return Fail(pError, "allocated length beyond the file size");
    }
    std::vector<uint8_t> pieceMap;
    try {
        pieceMap.resize(nPieces);
    } catch (const std::bad_alloc&) {
        return Fail(pError, "out of memory");
    }
    // Parsing goes into a fresh record, so *this is not touched until every read has succeeded.
    GP2PFileInfo info;
    if ((nPieces != 0 && !stream.ReadBytes(pieceMap.data(), static_cast<uint32_t>(nPieces))) ||
        !stream.ReadValue(&info.m_nPeerBytes) || !stream.ReadValue(&info.m_nHttpBytes) ||
        !stream.ReadValue(&info.m_nPeerPieces) || !stream.ReadValue(&info.m_nHttpPieces) ||
        !stream.ReadValue(&info.m_nUploadBytes)) {
        return Fail(pError, "counters unreadable");
    }
    // Only '1' keeps its meaning; any other byte becomes 0 (missing), so the map holds just the
    // two documented states.
    std::replace_if(
        pieceMap.begin(), pieceMap.end(), [](uint8_t c) { return c != '1'; }, uint8_t(0));
    info.m_nAllocatedLength = nAllocated;
    info.m_nPieceSize = nPieceSize;
    info.m_nFileSize = nFileSize;
    std::copy(szId, szId + kIdLength, info.m_szFileId);
    info.m_PieceMap = std::move(pieceMap);
    *this = std::move(info);
    return true;
}

} // namespace TZK::P2P
