#pragma once

#include "core/TzkMutex.h"

#include <atomic>

namespace TZK::CORE {

// The process-wide object pattern: created lazily on the first Instance() call under one static
// lock per class, destroyed explicitly by DestroyInstance(). Use it either as a base
// (class X : public TzkInstance<X>, then X::Instance()) or from a class's own static accessor;
// a private constructor needs `friend class TZK::CORE::TzkInstance<X>;`.
template <typename T> class TzkInstance {
public:
    static T* Instance() {
        T* pInstance = s_pInstance.load(std::memory_order_acquire);
        if (pInstance != nullptr) {
            return pInstance;
        }
        TzkMutexLock lock(InstanceLock());
        pInstance = s_pInstance.load(std::memory_order_acquire);
        if (pInstance == nullptr) {
            pInstance = new T();
            s_pInstance.store(pInstance, std::memory_order_release);
        }
        return pInstance;
    }

    // The object if it exists; never creates it.
    static T* PeekInstance() { return s_pInstance.load(std::memory_order_acquire); }

    // Destroys the object under the static lock; the next Instance() creates a new one. The
    // pointer is cleared before the destructor runs, so it never dangles.
    static void DestroyInstance() {
        TzkMutexLock lock(InstanceLock());
        delete s_pInstance.exchange(nullptr, std::memory_order_acq_rel);
    }

    static TzkMutex& InstanceLock() {
        static TzkMutex s_lock;
        return s_lock;
    }

protected:
    TzkInstance() = default;
    ~TzkInstance() = default;

private:
    static inline std::atomic<T*> s_pInstance{nullptr};
};

} // namespace TZK::CORE
