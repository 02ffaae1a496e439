#pragma once

#include "core/TzkMutex.h"
#include "net/messages/TzkNetAddress.h"
#include "storage/Gp2pFilePeice.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace TZK::P2P {

enum class Gp2pBlockResult {
    Collected,   // stored; its piece still misses blocks
    Completed,   // stored, and its piece is whole
    Duplicate,   // that block of the piece is held already
    Late,        // its piece was rebuilt already
    Unsolicited, // nobody asked that source for the piece
    Refused,     // it does not fit its piece
};

// The block store of one file: pieces under collection, pieces rebuilt, and which sources were
// asked for which piece. Only blocks of a piece asked of their sender are collected. Every
// operation holds the file's lock.
class Gp2pCacheFile {
public:
    explicit Gp2pCacheFile(uint32_t nBlockSize);
    Gp2pCacheFile(const Gp2pCacheFile&) = delete;
    Gp2pCacheFile& operator=(const Gp2pCacheFile&) = delete;

    // A piece request to a source is on its way: blocks of the piece from there are awaited,
    // also for a piece rebuilt before (it is fetched again). nExpectedLength 0: not known.
    void NoteRequest(uint32_t nPieceIndex, const NETWORK::TzkNetAddress& source,
                     uint32_t nExpectedLength);
    // Stores a block from a source; nTouch orders the pieces by their last block.
    Gp2pBlockResult AddBlock(Gp2pBlock block, const NETWORK::TzkNetAddress& source,
                             uint64_t nTouch);

    bool IsPieceDone(uint32_t nPieceIndex) const;
    bool IsPieceComplete(uint32_t nPieceIndex) const;
    // The joined piece; false unless it is complete.
    bool ReadBlocks(uint32_t nPieceIndex, std::vector<uint8_t>& buffer) const;
    // Forgets a rebuilt piece's blocks and request and marks it rebuilt; the bytes freed.
    uint64_t RemovePiece(uint32_t nPieceIndex);
    // Forgets everything about a piece, so that its next download is collected afresh; the
    // bytes freed.
    uint64_t DropPiece(uint32_t nPieceIndex);
    // Discards the blocks collected of a piece (to bound the memory held); its request stays.
    // The bytes freed.
    uint64_t DiscardPiece(uint32_t nPieceIndex);
    // The piece under collection whose last block is oldest, other than pExcept (may be null);
    // false when there is none.
    bool FindOldestPiece(const uint32_t* pExcept, uint32_t& nPieceIndex, uint64_t& nTouch) const;

    uint64_t GetBlocksHeld() const;
    uint64_t GetPiecesRebuilt() const;
    uint64_t GetLateBlocks() const;
    uint64_t GetRefusedBlocks() const;
    uint64_t GetHeldBytes() const;
    size_t GetPiecesInFlight() const;

private:
    struct Request {
        std::set<NETWORK::TzkNetAddress> m_Sources;
        uint32_t m_nExpectedLength = 0;
    };

    uint64_t ErasePieceLocked(uint32_t nPieceIndex);

    const uint32_t m_nBlockSize;
    mutable CORE::TzkMutex m_Lock;
    std::set<uint32_t> m_Completed;
    std::map<uint32_t, std::unique_ptr<Gp2pFilePeice>> m_Pieces;
    std::map<uint32_t, Request> m_Requests;
    uint64_t m_nBlocksHeld = 0;
    uint64_t m_nPiecesRebuilt = 0;
    uint64_t m_nLateBlocks = 0;
    uint64_t m_nRefusedBlocks = 0;
    uint64_t m_nHeldBytes = 0;
};

} // namespace TZK::P2P
