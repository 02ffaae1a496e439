/*
 * Validates, stores and joins the blocks of one piece. Blocks are keyed by block index, and the
 * piece tracks the bytes held, the highest index seen and whether every expected block is present.
 */
#include "storage/Gp2pFilePeice.h"

#include "core/TzkLog.h"

#include <algorithm>
#include <cstring>

namespace TZK::P2P {

using CORE::WriteLog;

// The block size is clamped to at least 1 so the division cannot be by zero. The block count is a
// ceiling division done in 64 bits, floored at 1. For example, L 2500000 and B 1048576 give
// (2500000 + 1048575) / 1048576 = 3 blocks.
Gp2pFilePeice::Gp2pFilePeice(uint32_t nPieceLength, uint32_t nBlockSize)
    : m_nPieceLength(nPieceLength), m_nBlockSize(std::max<uint32_t>(nBlockSize, 1)),
      m_nExpectedBlocks(std::max<uint32_t>(
          static_cast<uint32_t>((uint64_t(nPieceLength) + m_nBlockSize - 1) / m_nBlockSize), 1)) {}

uint32_t Gp2pFilePeice::ExpectedLength(uint32_t nBlockIndex) const {
    // The result is B for every block except the last. Block 2 of the example above gets 2500000 −
    // 2097152 = 402848. The index has already been checked to be below the block count, so the
    // offset stays below L.
    const uint64_t nOffset = uint64_t(nBlockIndex) * m_nBlockSize;
    return static_cast<uint32_t>(std::min<uint64_t>(m_nBlockSize, m_nPieceLength - nOffset));
}

Gp2pInsertResult Gp2pFilePeice::InsertBlock(Gp2pBlock block) {
    if (block.m_nBlockLength > m_nBlockSize) {
        WriteLog("%s, error= pBlock->BlockSize > G_BLOCK_SIZE",
                 "TZK::P2P::Gp2pFilePeice::InsertBlock");
        return Gp2pInsertResult::Refused;
    }
    // These conditions are evaluated in order, so ExpectedLength is reached only for an index
    // inside the piece.
    if (block.m_nBlockLength == 0 || block.m_nPieceLength != m_nPieceLength ||
        block.m_nBlockIndex >= m_nExpectedBlocks ||
        block.m_nBlockLength != ExpectedLength(block.m_nBlockIndex) ||
        block.m_Data.size() != block.m_nBlockLength) {
        WriteLog("%s, error=block does not fit its piece,PieceIndex=%u,BlockIndex=%u,BlockSize=%u",
                 "TZK::P2P::Gp2pFilePeice::InsertBlock", block.m_nPieceIndex, block.m_nBlockIndex,
                 block.m_nBlockLength);
        return Gp2pInsertResult::Refused;
    }
    const uint32_t nIndex = block.m_nBlockIndex;
    if (m_Blocks.count(nIndex) != 0) {
        return Gp2pInsertResult::Duplicate;
    }
    m_nHeldBytes += block.m_nBlockLength;
    m_Blocks.emplace(nIndex, std::move(block));
    m_nHighestBlock = std::max(m_nHighestBlock, nIndex);
    // Each stored index is below m_nExpectedBlocks and appears only once, so the piece is whole
    // exactly when the count of stored blocks reaches that number.
    m_nComplete = m_Blocks.size() == m_nExpectedBlocks ? 1 : 0;
    return Gp2pInsertResult::Added;
}

bool Gp2pFilePeice::ReadBlocks(std::vector<uint8_t>& buffer) const {
    if (!IsComplete()) {
        return false;
    }
    // The buffer is sized to the piece and zero-filled, and each block is then copied to its index
    // times the block size.
    buffer.assign(m_nPieceLength, 0);
    for (const auto& entry : m_Blocks) {
        const Gp2pBlock& block = entry.second;
        if (block.m_nPresent == 0) {
            return false;
        }
        std::memcpy(buffer.data() + uint64_t(entry.first) * m_nBlockSize, block.m_Data.data(),
                    block.m_Data.size());
    }
    return true;
}

} // namespace TZK::P2P
