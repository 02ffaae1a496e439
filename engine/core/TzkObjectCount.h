#pragma once

#include <atomic>

namespace TZK {

// Keeps a process-wide count of live instances per counted class, for diagnostics only.
template <typename T> class TzkObjectCountT {
public:
    TzkObjectCountT() { s_nCount.fetch_add(1, std::memory_order_relaxed); }
    TzkObjectCountT(const TzkObjectCountT&) { s_nCount.fetch_add(1, std::memory_order_relaxed); }
    TzkObjectCountT& operator=(const TzkObjectCountT&) = default;
    virtual ~TzkObjectCountT() { s_nCount.fetch_sub(1, std::memory_order_relaxed); }

    static long GetObjectCount() { return s_nCount.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<long> s_nCount{0};
};

} // namespace TZK
