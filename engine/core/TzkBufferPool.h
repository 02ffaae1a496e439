#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace TZK::CORE {

// Byte buffers that go round: a piece is received into one, the write cache keeps it, and the
// buffer the cache lets go of comes back here for the next piece. A steady download then neither
// allocates nor clears a piece's worth of memory for every piece. Thread-safe; keeps at most
// kMaxKept buffers and frees the others.
class TzkBufferPool {
public:
    static constexpr size_t kMaxKept = 16;

    TzkBufferPool() { m_Kept.reserve(kMaxKept); }

    // The pool of the process.
    static TzkBufferPool& Shared();

    // A buffer of nSize bytes; what they hold is unspecified. Throws std::bad_alloc.
    std::vector<uint8_t> Take(size_t nSize);
    // Keeps the buffer for a later Take, or frees it when enough are kept.
    void Give(std::vector<uint8_t>&& buffer);

    size_t GetKeptCount() const;

private:
    mutable std::mutex m_Lock;
    std::vector<std::vector<uint8_t>> m_Kept;
};

} // namespace TZK::CORE
