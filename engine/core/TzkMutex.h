#pragma once

#include "core/TzkObjectCount.h"

#include <mutex>

namespace TZK::CORE {

// The engine's recursive lock: the thread that holds it may take it again and must release it
// as often. Also usable with std::unique_lock / std::scoped_lock (lock/unlock/try_lock).
class TzkMutex : public TZK::TzkObjectCountT<TzkMutex> {
public:
    TzkMutex() = default;
    ~TzkMutex() override = default;
    TzkMutex(const TzkMutex&) = delete;
    TzkMutex& operator=(const TzkMutex&) = delete;

    void Lock() { m_mutex.lock(); }
    void Unlock() { m_mutex.unlock(); }
    bool TryLock() { return m_mutex.try_lock(); }

    void lock() { Lock(); }
    void unlock() { Unlock(); }
    bool try_lock() { return TryLock(); }

private:
    std::recursive_mutex m_mutex;
};

// Scoped holder: locks on construction (nothing when the mutex is null), unlocks on destruction.
class TzkMutexLock {
public:
    explicit TzkMutexLock(TzkMutex* pMutex) : m_pMutex(pMutex) {
        if (m_pMutex != nullptr) {
            m_pMutex->Lock();
        }
    }
    explicit TzkMutexLock(TzkMutex& mutex) : TzkMutexLock(&mutex) {}
    virtual ~TzkMutexLock() {
        if (m_pMutex != nullptr) {
            m_pMutex->Unlock();
        }
    }
    TzkMutexLock(const TzkMutexLock&) = delete;
    TzkMutexLock& operator=(const TzkMutexLock&) = delete;

private:
    TzkMutex* m_pMutex;
};

} // namespace TZK::CORE
