/*
 * Keeps a fixed array of entries filled in order, so [0, m_nCount) are cached pieces and m_nCount
 * is the next free slot. Add copies bytes into that slot's buffer and Take swaps them in, both
 * through Accepts and Fill. Find scans only the filled entries. TakeFilled, Clear and Release
 * empty the cache and differ in what becomes of the buffers.
 */
#include "storage/GP2PPieceCache.h"

#include <new>

namespace TZK::P2P {

bool GP2PPieceCache::Init(size_t nCapacity, uint32_t nPieceSize) {
    m_Entries.clear();
    m_nCount = 0;
    m_nPieceSize = nPieceSize;
    try {
        // Resizing can throw bad_alloc, which is caught here.
        m_Entries.resize(nCapacity);
    } catch (const std::bad_alloc&) {
        m_Entries.clear();
        return false;
    }
    return true;
}

bool GP2PPieceCache::Add(uint32_t nIndex, const void* pData, uint32_t nLength) {
    if (!Accepts(nIndex, nLength)) {
        return false;
    }
    Entry& entry = m_Entries[m_nCount];
    try {
        const auto* pBytes = static_cast<const uint8_t*>(pData);
        // Reuses whatever capacity Clear left in this entry; on failure the count is unchanged.
        entry.m_Buffer.assign(pBytes, pBytes + nLength);
    } catch (const std::bad_alloc&) {
        return false;
    }
    Fill(entry, nIndex, nLength);
    return true;
}

bool GP2PPieceCache::Take(uint32_t nIndex, std::vector<uint8_t>& data) {
    if (data.size() > UINT32_MAX || !Accepts(nIndex, uint32_t(data.size()))) {
        return false;
    }
    Entry& entry = m_Entries[m_nCount];
    // The caller gets the entry's old buffer, which may still hold bytes of a piece dropped by
    // Clear.
    entry.m_Buffer.swap(data);
    Fill(entry, nIndex, uint32_t(entry.m_Buffer.size()));
    return true;
}

bool GP2PPieceCache::Accepts(uint32_t nIndex, uint32_t nLength) const {
    // The index is stored as int32_t, where -1 marks an empty entry.
    return !IsFull() && nLength <= m_nPieceSize && nIndex <= uint32_t(INT32_MAX);
}

void GP2PPieceCache::Fill(Entry& entry, uint32_t nIndex, uint32_t nLength) {
    entry.m_nIndex = int32_t(nIndex);
    entry.m_nLength = int32_t(nLength);
    ++m_nCount;
}

const GP2PPieceCache::Entry* GP2PPieceCache::Find(uint32_t nIndex) const {
    // Returns the first match; Add does not reject a piece index already cached.
    for (size_t i = 0; i < m_nCount; ++i) {
        if (m_Entries[i].m_nIndex == int32_t(nIndex)) {
            return &m_Entries[i];
        }
    }
    return nullptr;
}

std::vector<GP2PPieceCache::Entry> GP2PPieceCache::TakeFilled() {
    std::vector<Entry> filled;
    filled.reserve(m_nCount);
    for (size_t i = 0; i < m_nCount; ++i) {
        filled.push_back(std::move(m_Entries[i]));
        // Resets the moved-from entry to index -1 with an empty buffer.
        m_Entries[i] = Entry();
    }
    m_nCount = 0;
    return filled;
}

void GP2PPieceCache::Clear() {
    for (size_t i = 0; i < m_nCount; ++i) {
        m_Entries[i].m_nIndex = -1;
        m_Entries[i].m_nLength = -1;
    }
    m_nCount = 0;
}

void GP2PPieceCache::Release() {
    Clear();
    for (Entry& entry : m_Entries) {
        // Swapping with an empty vector gives the capacity back, which clear() would not.
        std::vector<uint8_t>().swap(entry.m_Buffer);
    }
}

} // namespace TZK::P2P
