/*
 * Cuts one piece response into block responses. Each block copies the piece's destination, key,
 * index and total length, and takes its own consecutive slice of the data.
 */
#include "net/messages/TzkPieceSplit.h"

#include <algorithm>

namespace TZK {
namespace P2P {

std::vector<std::unique_ptr<TzkP2PFileBlockResponseMsg>>
SplitPieceResponse(const TzkPeerPieceResponseMsg& piece, uint32_t blockSize) {
    std::vector<std::unique_ptr<TzkP2PFileBlockResponseMsg>> blocks;
    const uint64_t pieceLength = piece.m_Data.size();
    // A zero block size would divide by zero. A piece above UINT32_MAX bytes cannot be stated in
    // the 32-bit piece length. Both cases return an empty vector.
    if (blockSize == 0 || pieceLength > UINT32_MAX) {
        return blocks;
    }
    // Ceiling division: 10 bytes with a block size of 4 gives (10 + 3) / 4 = 3 blocks.
    const uint64_t count = (pieceLength + blockSize - 1) / blockSize;
    blocks.reserve(count);
    for (uint64_t index = 0; index < count; ++index) {
        const uint64_t offset = index * blockSize;
        // Only the last block can be short. In the example the offsets are 0, 4 and 8, and the
        // lengths are 4, 4 and 2.
        const uint64_t length = std::min<uint64_t>(blockSize, pieceLength - offset);
        auto block = std::make_unique<TzkP2PFileBlockResponseMsg>();
        block->m_AddrTo = piece.m_AddrTo;
        block->m_FileKey = piece.m_FileKey;
        block->m_nPieceIndex = piece.m_nPieceIndex;
        block->m_nPieceLength = static_cast<uint32_t>(pieceLength);
        block->m_nBlockIndex = static_cast<uint32_t>(index);
        block->m_Data.assign(piece.m_Data.begin() + static_cast<std::ptrdiff_t>(offset),
                             piece.m_Data.begin() + static_cast<std::ptrdiff_t>(offset + length));
        blocks.push_back(std::move(block));
    }
    return blocks;
}

} // namespace P2P
} // namespace TZK
