#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TZK::P2P {

// The write cache of one data file: up to a fixed number of verified pieces waiting to be
// written together. Entry buffers are allocated when first filled, so a file that never receives
// a piece holds no piece memory, and Release gives them back once the file is complete. The
// owner serialises access (the file lock).
class GP2PPieceCache {
public:
    struct Entry {
        int32_t m_nIndex = -1;
        int32_t m_nLength = -1;
        std::vector<uint8_t> m_Buffer; // the piece's bytes
    };

    // Sets up nCapacity empty entries for pieces of up to nPieceSize bytes, dropping whatever is
    // cached. False when memory runs out (the cache is then empty with capacity 0).
    bool Init(size_t nCapacity, uint32_t nPieceSize);

    size_t GetCapacity() const { return m_Entries.size(); }
    // m_PieceCachePos: the number of filled entries.
    size_t GetCount() const { return m_nCount; }
    bool IsFull() const { return m_nCount >= m_Entries.size(); }

    // Copies a piece into the next entry. False when the cache is full, the length exceeds the
    // piece size or the entry's buffer cannot be allocated.
    bool Add(uint32_t nIndex, const void* pData, uint32_t nLength);
    // Takes a piece's bytes into the next entry without copying them; data receives the entry's
    // former buffer. False, leaving data alone, when the cache is full or data is longer than a
    // piece.
    bool Take(uint32_t nIndex, std::vector<uint8_t>& data);
    // The cached entry of a piece, or null.
    const Entry* Find(uint32_t nIndex) const;
    const Entry& At(size_t nPosition) const { return m_Entries[nPosition]; }

    // Moves the cached pieces out, buffers and all, for a flush outside the owner's lock; the
    // cache is then empty and fills new buffers (or takes them) for the next pieces.
    std::vector<Entry> TakeFilled();
    // Forgets the cached pieces; buffers are kept for the next ones.
    void Clear();
    // Forgets the cached pieces and frees every buffer.
    void Release();

private:
    bool Accepts(uint32_t nIndex, uint32_t nLength) const;
    void Fill(Entry& entry, uint32_t nIndex, uint32_t nLength);

    std::vector<Entry> m_Entries;
    size_t m_nCount = 0;
    uint32_t m_nPieceSize = 0;
};

} // namespace TZK::P2P
