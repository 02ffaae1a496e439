/*
 * Fixed-slot ring queue of log strings guarded by one mutex: Push copies an entry into the slot
 * after the newest, or counts it as dropped when every slot is pending, and Pop copies out the
 * oldest entry and moves the ring start forward.
 */
#include "core/TzkLogQueue.h"

#include <cstring>

namespace TZK::CORE {

TzkLogQueue::TzkLogQueue() : m_pSlots(new char[size_t(kSlotCount) * kSlotSize]) {}

bool TzkLogQueue::Push(const char* szEntry) {
    const size_t nLength = strnlen(szEntry, kSlotSize - 1);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nPending == kSlotCount) {
        ++m_nDropped;
        return false;
    }
    // The free slot follows the pending run and wraps around: with m_nOldest 3998 and 5 pending,
    // the entry goes to slot 3.
    char* pSlot = &m_pSlots[size_t((m_nOldest + m_nPending) % kSlotCount) * kSlotSize];
    memcpy(pSlot, szEntry, nLength);
    pSlot[nLength] = '\0';
    ++m_nPending;
    return true;
}

bool TzkLogQueue::Pop(char* szOut) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nPending == 0) {
        return false;
    }
    const char* pSlot = &m_pSlots[size_t(m_nOldest) * kSlotSize];
    memcpy(szOut, pSlot, strnlen(pSlot, kSlotSize - 1) + 1);
    m_nOldest = (m_nOldest + 1) % kSlotCount;
    --m_nPending;
    return true;
}

uint32_t TzkLogQueue::GetPendingCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nPending;
}

uint64_t TzkLogQueue::GetDroppedCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nDropped;
}

} // namespace TZK::CORE
