#pragma once

#include "core/TzkEvent.h"
#include "core/TzkMutex.h"
#include "core/TzkObjectCount.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace TZK::CORE {

// A thread body. Run() loops until the stop flag is set; it must look at the flag after every
// unit of work and every idle sleep, so that its owner's Stop returns promptly.
class TzkThreadRun {
public:
    TzkThreadRun() = default;
    virtual ~TzkThreadRun() { m_bStop.store(true); }
    TzkThreadRun(const TzkThreadRun&) = delete;
    TzkThreadRun& operator=(const TzkThreadRun&) = delete;

    virtual int32_t Run() = 0;
    virtual void SetStop(bool bStop) { m_bStop.store(bStop); }

    bool IsStop() const { return m_bStop.load(); }
    // For operations that poll a stop flag themselves (TzkFileBase::AllocationSpace).
    const std::atomic<bool>* GetStopFlag() const { return &m_bStop; }

protected:
    std::atomic<bool> m_bStop{false};
};

// Runs a plain function with one pointer; the function reaches its stop flag through its owner.
class TzkThreadFun : public TzkThreadRun {
public:
    using Function = int32_t (*)(void*);

    TzkThreadFun(Function pfnThread, void* pParam) : m_pfnThread(pfnThread), m_pParam(pParam) {}
    int32_t Run() override { return m_pfnThread != nullptr ? m_pfnThread(m_pParam) : 0; }

private:
    Function m_pfnThread;
    void* m_pParam;
};

// A worker thread around a run object. Each TzkThread has one owner, which calls Stop (or
// destroys it, which stops it) before anything the body uses goes away. The OS thread is always
// joined: when the body misses the stop deadline, "Thread Locked" is logged and the wait goes on,
// since the run object cannot be destroyed under a running body.
class TzkThread : public TZK::TzkObjectCountT<TzkThread> {
public:
    static constexpr std::chrono::milliseconds kStopWaitLimit{2000};

    // Takes ownership of the run object unless bOwnsRun is false; the run object may be null.
    explicit TzkThread(TzkThreadRun* pRun, bool bOwnsRun = true);
    explicit TzkThread(std::unique_ptr<TzkThreadRun> pRun);
    // Stops a thread still running, then destroys an owned run object.
    ~TzkThread() override;
    TzkThread(const TzkThread&) = delete;
    TzkThread& operator=(const TzkThread&) = delete;

    // Starts the OS thread unless it is running; a thread whose body has returned is started
    // again on the same run object, its stop flag cleared. False (and a log line) when the OS
    // refuses a new thread.
    bool Start();
    // Sets the run object's stop flag, wakes the body and joins it (see the class comment).
    // Must not be called from the body itself.
    void Stop();
    // Lets a body blocked in SleepUntilWoken continue (or its next SleepUntilWoken return at once).
    void WakeUp();
    // Called by the body on its own thread: blocks until WakeUp or Stop.
    void SleepUntilWoken();

    bool IsSleeping() const { return m_bSleeping.load(); }
    bool IsRunning() const;
    int32_t GetResult() const { return m_nResult.load(); }
    TzkThreadRun* GetRun() const { return m_pRun; }
    // How long Stop waits before logging "Thread Locked" (kStopWaitLimit unless a test says so).
    void SetStopWaitLimit(std::chrono::milliseconds limit) { m_stopWaitLimit = limit; }

    // Engine threads whose body is running, process-wide.
    static uint32_t GetRunningThreadCount() { return s_nRunningThreads.load(); }

private:
    void ThreadEntry();
    void JoinEnded();

    TzkMutex m_lock; // serialises Start and Stop
    std::thread m_thread;
    TzkAutoResetEvent m_wakeEvent;
    TzkAutoResetEvent m_ackEvent;
    TzkThreadRun* m_pRun;
    bool m_bOwnsRun;
    std::atomic<int32_t> m_nResult{0};
    std::atomic<bool> m_bSleeping{false};
    std::chrono::milliseconds m_stopWaitLimit = kStopWaitLimit;

    mutable std::mutex m_stateMutex; // guards m_bRunning, signalled by m_endedCond
    std::condition_variable m_endedCond;
    bool m_bRunning = false;

    static inline std::atomic<uint32_t> s_nRunningThreads{0};
};

} // namespace TZK::CORE
