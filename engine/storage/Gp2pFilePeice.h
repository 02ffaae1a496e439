#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace TZK::P2P {

// One block of a piece under collection, with a copy of its data.
struct Gp2pBlock {
    uint32_t m_nPieceIndex = 0;
    uint32_t m_nPieceLength = 0;
    uint32_t m_nBlockIndex = 0;
    uint32_t m_nBlockLength = 0;
    uint32_t m_nChannel = 0;
    uint32_t m_nPresent = 1;
    std::vector<uint8_t> m_Data;
};

enum class Gp2pInsertResult {
    Added,     // a block index not held before
    Duplicate, // that block is held already; nothing changes
    Refused,   // the block does not fit the piece; nothing changes
};

// The blocks of one piece collected so far. A piece of L bytes with block size B consists of
// ceil(L / B) blocks; block i starts at i x B and holds B bytes, the last one the rest. A block
// is accepted only in that place and at that length, so a piece is joined by offset whatever
// order its blocks arrive in.
class Gp2pFilePeice {
public:
    Gp2pFilePeice(uint32_t nPieceLength, uint32_t nBlockSize);

    Gp2pInsertResult InsertBlock(Gp2pBlock block);
    bool IsComplete() const { return m_nComplete != 0; }
    // The whole piece in block order; false unless every block is present.
    bool ReadBlocks(std::vector<uint8_t>& buffer) const;

    uint32_t GetPieceLength() const { return m_nPieceLength; }
    uint32_t GetExpectedBlocks() const { return m_nExpectedBlocks; }
    uint32_t GetBlockCount() const { return static_cast<uint32_t>(m_Blocks.size()); }
    uint64_t GetHeldBytes() const { return m_nHeldBytes; }
    uint32_t GetHighestBlock() const { return m_nHighestBlock; }
    // Order of the last block added, for discarding the piece touched least recently.
    uint64_t GetLastTouch() const { return m_nLastTouch; }
    void SetLastTouch(uint64_t nTouch) { m_nLastTouch = nTouch; }

private:
    uint32_t ExpectedLength(uint32_t nBlockIndex) const;

    uint32_t m_nPieceLength;
    uint32_t m_nBlockSize;
    uint32_t m_nExpectedBlocks;
    uint32_t m_nComplete = 0;
    uint32_t m_nHighestBlock = 0;
    uint64_t m_nHeldBytes = 0;
    uint64_t m_nLastTouch = 0;
    std::map<uint32_t, Gp2pBlock> m_Blocks;
};

} // namespace TZK::P2P
