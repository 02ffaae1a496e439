#pragma once

#include "config/TzkFileId.h"
#include "core/TzkMutex.h"
#include "net/messages/TzkP2PFileBlockResponseMsg.h"
#include "storage/Gp2pCacheFile.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace TZK::P2P {

// The block stores of all files. The block data held across them is bounded: when a new block
// would exceed the bound, the pieces whose last block is oldest are discarded (their requests
// time out and are made again), and a piece longer than the bound is never collected.
class Gp2pCacheFileList {
public:
    using CacheFilePtr = std::shared_ptr<Gp2pCacheFile>;

    // 64 MiB: 50 pieces of 1 MiB in flight at once fit with room to spare.
    static constexpr uint64_t kDefaultMaxHeldBytes = 64ull * 1024 * 1024;

    Gp2pCacheFileList(uint32_t nBlockSize, uint64_t nMaxHeldBytes = kDefaultMaxHeldBytes);
    Gp2pCacheFileList(const Gp2pCacheFileList&) = delete;
    Gp2pCacheFileList& operator=(const Gp2pCacheFileList&) = delete;

    // The file's store, created when absent.
    CacheFilePtr FindCacheFile(const CPEER::TzkFileId& key);
    // The file's store, or null: blocks of a file never asked for create nothing.
    CacheFilePtr GetCacheFile(const CPEER::TzkFileId& key) const;

    // Stores a block from a peer. For Completed, `piece` receives the joined piece and the
    // piece's blocks are released.
    Gp2pBlockResult StoreBlock(const TzkP2PFileBlockResponseMsg& block,
                               std::vector<uint8_t>& piece);
    void DropPiece(const CPEER::TzkFileId& key, uint32_t nPieceIndex);

    uint32_t GetBlockSize() const { return m_nBlockSize; }
    uint64_t GetMaxHeldBytes() const { return m_nMaxHeldBytes; }
    uint64_t GetHeldBytes() const;
    uint64_t GetDiscardedPieces() const;

private:
    uint64_t HeldBytesLocked() const;
    // Discards the oldest pieces other than the one just fed until the bound holds.
    void BoundLocked(const Gp2pCacheFile* pFed, uint32_t nFedPiece);

    const uint32_t m_nBlockSize;
    const uint64_t m_nMaxHeldBytes;
    mutable CORE::TzkMutex m_Lock;
    std::map<CPEER::TzkFileId, CacheFilePtr> m_Files;
    uint64_t m_nTouch = 0;
    uint64_t m_nDiscardedPieces = 0;
};

} // namespace TZK::P2P
