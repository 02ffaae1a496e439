#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace TZK::CORE {

// The log's entry queue: a ring of fixed 1024-byte slots (the room of two 2000-entry buffers),
// allocated once, so producers never allocate. When the writer has fallen the whole queue
// behind, the newest entries are dropped and counted; no slot is ever overwritten unread.
class TzkLogQueue {
public:
    static constexpr uint32_t kSlotCount = 2 * 2000;
    static constexpr size_t kSlotSize = 1024;

    TzkLogQueue();
    TzkLogQueue(const TzkLogQueue&) = delete;
    TzkLogQueue& operator=(const TzkLogQueue&) = delete;

    // Copies the entry, cut to kSlotSize - 1 characters; false when it was dropped.
    bool Push(const char* szEntry);
    // Copies the oldest entry with its terminator into szOut (kSlotSize bytes) and removes it;
    // false when the queue is empty.
    bool Pop(char* szOut);
    uint32_t GetPendingCount() const;
    uint64_t GetDroppedCount() const;

private:
    mutable std::mutex m_mutex;
    std::unique_ptr<char[]> m_pSlots;
    uint32_t m_nOldest = 0;
    uint32_t m_nPending = 0;
    uint64_t m_nDropped = 0;
};

} // namespace TZK::CORE
