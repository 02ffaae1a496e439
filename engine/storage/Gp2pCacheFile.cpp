/*
 * Tracks the piece collection of one file in three maps under one lock. m_Requests records which
 * sources were asked for each piece and the length expected; m_Pieces holds the pieces with blocks
 * collected; m_Completed holds the pieces already rebuilt. NoteRequest opens a request, and
 * AddBlock checks a block against m_Completed and that request before handing it to the piece.
 * When a piece is whole, the caller reads it with ReadBlocks and then calls RemovePiece, which
 * moves it to m_Completed. The totals m_nBlocksHeld and m_nHeldBytes rise in AddBlock and fall in
 * ErasePieceLocked, which expects the lock to be held already.
 */
#include "storage/Gp2pCacheFile.h"

namespace TZK::P2P {

using CORE::TzkMutexLock;

Gp2pCacheFile::Gp2pCacheFile(uint32_t nBlockSize) : m_nBlockSize(nBlockSize) {}

void Gp2pCacheFile::NoteRequest(uint32_t nPieceIndex, const NETWORK::TzkNetAddress& source,
                                uint32_t nExpectedLength) {
    TzkMutexLock lock(m_Lock);
    // Clearing the rebuilt mark lets a piece that is fetched again be collected; without it, every
    // block of the new download would come back as Late.
    m_Completed.erase(nPieceIndex);
    // operator[] creates the request the first time the piece is noted, and each further source is
    // added to the same set.
    Request& request = m_Requests[nPieceIndex];
    request.m_Sources.insert(source);
    // A zero length keeps any length noted before. For example, a first request with 1048576 and a
    // second one with 0 still expects 1048576.
    if (nExpectedLength != 0) {
        request.m_nExpectedLength = nExpectedLength;
    }
}

Gp2pBlockResult Gp2pCacheFile::AddBlock(Gp2pBlock block, const NETWORK::TzkNetAddress& source,
                                        uint64_t nTouch) {
    const uint32_t nPieceIndex = block.m_nPieceIndex;
    TzkMutexLock lock(m_Lock);
    // This check comes before the request lookup because RemovePiece erases the request. Blocks of
    // a rebuilt piece are therefore counted as late rather than unsolicited.
    if (m_Completed.count(nPieceIndex) != 0) {
        ++m_nLateBlocks;
        return Gp2pBlockResult::Late;
    }
    const auto request = m_Requests.find(nPieceIndex);
    // The sender must be one of the sources this piece was asked of. A block from any other
    // address is unsolicited, even when the piece was requested from someone else.
    if (request == m_Requests.end() || request->second.m_Sources.count(source) == 0) {
        return Gp2pBlockResult::Unsolicited;
    }
    const uint32_t nExpected = request->second.m_nExpectedLength;
    // When the length is known, only blocks claiming that exact piece length pass. Otherwise the
    // first block to create the piece fixes its length, because Gp2pFilePeice refuses any other
    // length.
    if (block.m_nPieceLength == 0 || (nExpected != 0 && block.m_nPieceLength != nExpected)) {
        ++m_nRefusedBlocks;
        return Gp2pBlockResult::Refused;
    }
    // Taking a reference into the map lets the piece be created in place the first time one of its
    // blocks arrives.
    auto& pPiece = m_Pieces[nPieceIndex];
    if (!pPiece) {
        pPiece = std::make_unique<Gp2pFilePeice>(block.m_nPieceLength, m_nBlockSize);
    }
    // The length is read now because the block is moved into InsertBlock on the next line.
    const uint32_t nLength = block.m_nBlockLength;
    switch (pPiece->InsertBlock(std::move(block))) {
    case Gp2pInsertResult::Refused:
        ++m_nRefusedBlocks;
        // A piece created just now for a refused block holds nothing. Erasing it keeps it out of
        // GetPiecesInFlight and FindOldestPiece.
        if (pPiece->GetBlockCount() == 0) {
            m_Pieces.erase(nPieceIndex);
        }
        return Gp2pBlockResult::Refused;
    case Gp2pInsertResult::Duplicate:
        return Gp2pBlockResult::Duplicate;
    case Gp2pInsertResult::Added:
        break;
    }
    // The touch is updated only for an added block, so duplicates do not make an old piece look
    // recent to eviction.
    pPiece->SetLastTouch(nTouch);
    ++m_nBlocksHeld;
    // These totals mirror the piece's own counters, and ErasePieceLocked subtracts those counters
    // again when the piece goes.
    m_nHeldBytes += nLength;
    return pPiece->IsComplete() ? Gp2pBlockResult::Completed : Gp2pBlockResult::Collected;
}

// Done means rebuilt and removed, that is, in m_Completed. IsPieceComplete instead reports a piece
// whose blocks are all held but which has not been removed yet.
bool Gp2pCacheFile::IsPieceDone(uint32_t nPieceIndex) const {
    TzkMutexLock lock(m_Lock);
    return m_Completed.count(nPieceIndex) != 0;
}

bool Gp2pCacheFile::IsPieceComplete(uint32_t nPieceIndex) const {
    TzkMutexLock lock(m_Lock);
    const auto it = m_Pieces.find(nPieceIndex);
    return it != m_Pieces.end() && it->second->IsComplete();
}

bool Gp2pCacheFile::ReadBlocks(uint32_t nPieceIndex, std::vector<uint8_t>& buffer) const {
    TzkMutexLock lock(m_Lock);
    const auto it = m_Pieces.find(nPieceIndex);
    return it != m_Pieces.end() && it->second->ReadBlocks(buffer);
}

// The caller must hold m_Lock. It returns 0 when no blocks of the piece are held; otherwise it
// takes the piece's bytes and blocks off the file totals and frees the piece.
uint64_t Gp2pCacheFile::ErasePieceLocked(uint32_t nPieceIndex) {
    const auto it = m_Pieces.find(nPieceIndex);
    if (it == m_Pieces.end()) {
        return 0;
    }
    const uint64_t nFreed = it->second->GetHeldBytes();
    const uint32_t nBlocks = it->second->GetBlockCount();
    // The block count is subtracted with a clamp at zero, so the total cannot wrap below zero.
    m_nBlocksHeld -= nBlocks <= m_nBlocksHeld ? nBlocks : m_nBlocksHeld;
    m_nHeldBytes -= nFreed;
    m_Pieces.erase(it);
    return nFreed;
}

// Only a piece that is being collected is marked rebuilt. For an absent piece, nothing changes and
// 0 is returned. Erasing the request makes later blocks hit m_Completed and be counted as Late.
uint64_t Gp2pCacheFile::RemovePiece(uint32_t nPieceIndex) {
    TzkMutexLock lock(m_Lock);
    if (m_Pieces.count(nPieceIndex) == 0) {
        return 0;
    }
    ++m_nPiecesRebuilt;
    m_Requests.erase(nPieceIndex);
    m_Completed.insert(nPieceIndex);
    return ErasePieceLocked(nPieceIndex);
}

// Works even when no blocks are held. Because both the rebuilt mark and the request are cleared,
// later blocks are Unsolicited until NoteRequest is called again.
uint64_t Gp2pCacheFile::DropPiece(uint32_t nPieceIndex) {
    TzkMutexLock lock(m_Lock);
    m_Completed.erase(nPieceIndex);
    m_Requests.erase(nPieceIndex);
    return ErasePieceLocked(nPieceIndex);
}

// The request and the rebuilt mark stay in place, so later blocks of this piece from a noted
// source start a new, empty piece.
uint64_t Gp2pCacheFile::DiscardPiece(uint32_t nPieceIndex) {
    TzkMutexLock lock(m_Lock);
    return ErasePieceLocked(nPieceIndex);
}

bool Gp2pCacheFile::FindOldestPiece(const uint32_t* pExcept, uint32_t& nPieceIndex,
                                    uint64_t& nTouch) const {
    TzkMutexLock lock(m_Lock);
    bool bFound = false;
    for (const auto& entry : m_Pieces) {
        if (pExcept != nullptr && entry.first == *pExcept) {
            continue;
        }
        // The strict comparison keeps the lowest piece index on ties, since the map iterates in
        // index order. For example, pieces 1, 2 and 5 touched at 7, 3 and 3 yield piece 2.
        if (!bFound || entry.second->GetLastTouch() < nTouch) {
            bFound = true;
            nPieceIndex = entry.first;
            nTouch = entry.second->GetLastTouch();
        }
    }
    return bFound;
}

uint64_t Gp2pCacheFile::GetBlocksHeld() const {
    TzkMutexLock lock(m_Lock);
    return m_nBlocksHeld;
}

uint64_t Gp2pCacheFile::GetPiecesRebuilt() const {
    TzkMutexLock lock(m_Lock);
    return m_nPiecesRebuilt;
}

uint64_t Gp2pCacheFile::GetLateBlocks() const {
    TzkMutexLock lock(m_Lock);
    return m_nLateBlocks;
}

uint64_t Gp2pCacheFile::GetRefusedBlocks() const {
    TzkMutexLock lock(m_Lock);
    return m_nRefusedBlocks;
}

uint64_t Gp2pCacheFile::GetHeldBytes() const {
    TzkMutexLock lock(m_Lock);
    return m_nHeldBytes;
}

// Counts every piece with blocks held, including a complete piece that RemovePiece has not taken
// out yet.
size_t Gp2pCacheFile::GetPiecesInFlight() const {
    TzkMutexLock lock(m_Lock);
    return m_Pieces.size();
}

} // namespace TZK::P2P
