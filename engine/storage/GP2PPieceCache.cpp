#include "storage/GP2PPieceCache.h"

#include <cstring>
#include <new>

namespace TZK::P2P {

bool GP2PPieceCache::Init(size_t nCapacity, uint32_t nPieceSize) {
    m_Entries.clear();
    m_nCount = 0;
    m_nPieceSize = nPieceSize;
    try {
        m_Entries.resize(nCapacity);
    } catch (const std::bad_alloc&) {
        m_Entries.clear();
        return false;
    }
    return true;
}

bool GP2PPieceCache::Add(uint32_t nIndex, const void* pData, uint32_t nLength) {
    if (IsFull() || nLength > m_nPieceSize || nIndex > uint32_t(INT32_MAX)) {
        return false;
    }
    Entry& entry = m_Entries[m_nCount];
    if (!entry.m_pBuffer) {
        entry.m_pBuffer.reset(new (std::nothrow) uint8_t[m_nPieceSize]);
        if (!entry.m_pBuffer) {
            return false;
        }
    }
    if (nLength != 0) {
        std::memcpy(entry.m_pBuffer.get(), pData, nLength);
    }
    entry.m_nIndex = int32_t(nIndex);
    entry.m_nLength = int32_t(nLength);
    ++m_nCount;
    return true;
}

const GP2PPieceCache::Entry* GP2PPieceCache::Find(uint32_t nIndex) const {
    for (size_t i = 0; i < m_nCount; ++i) {
        if (m_Entries[i].m_nIndex == int32_t(nIndex)) {
            return &m_Entries[i];
        }
    }
    return nullptr;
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
        entry.m_pBuffer.reset();
    }
}

} // namespace TZK::P2P
