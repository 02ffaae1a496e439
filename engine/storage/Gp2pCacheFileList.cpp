/*
 * Maps each file key to a shared Gp2pCacheFile and routes incoming blocks to it under one list
 * lock, which it also uses to bound the bytes held across all files. FindCacheFile, used when a
 * request is sent, creates a store. StoreBlock only looks one up, so blocks of a file never
 * requested are Unsolicited. A block that completes a piece has the piece joined and removed at
 * once; a block that only adds to its piece may trigger eviction of the oldest pieces. m_nTouch is
 * one counter for all files, so touches compare across them.
 */
#include "storage/Gp2pCacheFileList.h"

namespace TZK::P2P {

using CORE::TzkMutexLock;

Gp2pCacheFileList::Gp2pCacheFileList(uint32_t nBlockSize, uint64_t nMaxHeldBytes)
    : m_nBlockSize(nBlockSize), m_nMaxHeldBytes(nMaxHeldBytes) {}

Gp2pCacheFileList::CacheFilePtr Gp2pCacheFileList::FindCacheFile(const CPEER::TzkFileId& key) {
    TzkMutexLock lock(m_Lock);
    // operator[] inserts a null pointer for a new key, which is filled on the next line.
    CacheFilePtr& pFile = m_Files[key];
    if (!pFile) {
        pFile = std::make_shared<Gp2pCacheFile>(m_nBlockSize);
    }
    return pFile;
}

Gp2pCacheFileList::CacheFilePtr Gp2pCacheFileList::GetCacheFile(const CPEER::TzkFileId& key) const {
    TzkMutexLock lock(m_Lock);
    const auto it = m_Files.find(key);
    return it == m_Files.end() ? nullptr : it->second;
}

Gp2pBlockResult Gp2pCacheFileList::StoreBlock(const TzkP2PFileBlockResponseMsg& block,
                                              std::vector<uint8_t>& piece) {
    // The list lock is held across the whole store, so the touch counter and the eviction scan see
    // one consistent set of files. Each file also takes its own lock inside its calls.
    TzkMutexLock lock(m_Lock);
    const auto it = m_Files.find(block.m_FileKey);
    if (it == m_Files.end()) {
        return Gp2pBlockResult::Unsolicited;
    }
    Gp2pCacheFile& file = *it->second;
    // A piece longer than the bound could never fit. With the 64 MiB default, a block claiming a
    // 100 MiB piece is refused before its data is copied.
    if (block.m_nPieceLength > m_nMaxHeldBytes) {
        return Gp2pBlockResult::Refused;
    }
    Gp2pBlock record;
    record.m_nPieceIndex = block.m_nPieceIndex;
    record.m_nPieceLength = block.m_nPieceLength;
    record.m_nBlockIndex = block.m_nBlockIndex;
    record.m_nBlockLength = block.GetBlockLength();
    record.m_nChannel = block.m_nChannel;
    record.m_Data = block.m_Data;
    const Gp2pBlockResult result = file.AddBlock(std::move(record), block.m_AddrFrom, ++m_nTouch);
    if (result == Gp2pBlockResult::Completed) {
        // The piece is joined before RemovePiece, because RemovePiece erases its blocks.
        file.ReadBlocks(block.m_nPieceIndex, piece);
        file.RemovePiece(block.m_nPieceIndex);
    } else if (result == Gp2pBlockResult::Collected) {
        // Only Collected raises the held bytes without freeing any: Completed frees its piece, and
        // the other results store nothing.
        BoundLocked(&file, block.m_nPieceIndex);
    }
    return result;
}

void Gp2pCacheFileList::BoundLocked(const Gp2pCacheFile* pFed, uint32_t nFedPiece) {
    // Each pass scans all files for the piece with the oldest last touch and discards it. For
    // example, with a 64 MiB bound and 64.5 MiB held, discarding a 1 MiB piece leaves 63.5 MiB and
    // the loop ends. It also stops when no other piece is left, so the piece just fed may keep the
    // total over the bound.
    while (HeldBytesLocked() > m_nMaxHeldBytes) {
        Gp2pCacheFile* pOldestFile = nullptr;
        uint32_t nOldestPiece = 0;
        uint64_t nOldestTouch = 0;
        for (const auto& entry : m_Files) {
            uint32_t nPiece = 0;
            uint64_t nTouch = 0;
            // The exclusion applies only within the fed file; a piece with the same index in
            // another file can still be discarded.
            const uint32_t* pExcept = entry.second.get() == pFed ? &nFedPiece : nullptr;
            if (entry.second->FindOldestPiece(pExcept, nPiece, nTouch) &&
                (pOldestFile == nullptr || nTouch < nOldestTouch)) {
                pOldestFile = entry.second.get();
                nOldestPiece = nPiece;
                nOldestTouch = nTouch;
            }
        }
        if (pOldestFile == nullptr) {
            return;
        }
        pOldestFile->DiscardPiece(nOldestPiece);
        ++m_nDiscardedPieces;
    }
}

void Gp2pCacheFileList::DropPiece(const CPEER::TzkFileId& key, uint32_t nPieceIndex) {
    // GetCacheFile is used, not FindCacheFile, so dropping a piece of an unknown file creates no
    // store.
    const CacheFilePtr pFile = GetCacheFile(key);
    if (pFile) {
        pFile->DropPiece(nPieceIndex);
    }
}

// The caller must hold m_Lock. The result sums each file's total, with each file read under its
// own lock.
uint64_t Gp2pCacheFileList::HeldBytesLocked() const {
    uint64_t nHeld = 0;
    for (const auto& entry : m_Files) {
        nHeld += entry.second->GetHeldBytes();
    }
    return nHeld;
}

uint64_t Gp2pCacheFileList::GetHeldBytes() const {
    TzkMutexLock lock(m_Lock);
    return HeldBytesLocked();
}

uint64_t Gp2pCacheFileList::GetDiscardedPieces() const {
    TzkMutexLock lock(m_Lock);
    return m_nDiscardedPieces;
}

} // namespace TZK::P2P
