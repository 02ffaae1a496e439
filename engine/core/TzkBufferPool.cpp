#include "core/TzkBufferPool.h"

#include <iterator>

namespace TZK::CORE {

TzkBufferPool& TzkBufferPool::Shared() {
    // Never destroyed: worker threads may give buffers back while the process ends.
    static TzkBufferPool* s_pPool = new TzkBufferPool();
    return *s_pPool;
}

std::vector<uint8_t> TzkBufferPool::Take(size_t nSize) {
    std::vector<uint8_t> buffer;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto it = m_Kept.rbegin(); it != m_Kept.rend(); ++it) {
            if (it->capacity() >= nSize) {
                buffer.swap(*it);
                m_Kept.erase(std::next(it).base());
                break;
            }
        }
    }
    // A kept buffer keeps its size, so that taking it back at that size clears nothing.
    buffer.resize(nSize);
    return buffer;
}

void TzkBufferPool::Give(std::vector<uint8_t>&& buffer) {
    if (buffer.capacity() == 0) {
        return;
    }
    std::vector<uint8_t> freed;
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Kept.size() < kMaxKept) {
        m_Kept.push_back(std::move(buffer));
    } else {
        freed.swap(buffer);
    }
}

size_t TzkBufferPool::GetKeptCount() const {
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Kept.size();
}

} // namespace TZK::CORE
