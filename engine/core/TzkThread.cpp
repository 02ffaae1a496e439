/*
 * Runs a TzkThreadRun on a std::thread. Start and Stop both take m_lock. The running flag is
 * shared with the OS thread under m_stateMutex: ThreadEntry clears it and signals m_endedCond when
 * the body returns, and Stop waits on that signal before joining. WakeUp and SleepUntilWoken pass
 * two auto-reset events between the owner and the body.
 */
#include "core/TzkThread.h"

#include "core/TzkLog.h"

#include <cerrno>
#include <exception>
#include <system_error>

namespace TZK::CORE {

TzkThread::TzkThread(TzkThreadRun* pRun, bool bOwnsRun) : m_pRun(pRun), m_bOwnsRun(bOwnsRun) {}

TzkThread::TzkThread(std::unique_ptr<TzkThreadRun> pRun) : TzkThread(pRun.release(), true) {}

TzkThread::~TzkThread() {
    Stop();
    if (m_bOwnsRun) {
        delete m_pRun;
    }
}

bool TzkThread::IsRunning() const {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    return m_bRunning;
}

bool TzkThread::Start() {
    TzkMutexLock lock(m_lock);
    if (IsRunning()) {
        return true;
    }
    // The body may have returned while the std::thread is still joinable. Joining it first is
    // required, because move-assigning a new thread over a joinable one calls std::terminate.
    JoinEnded();
    // A body stopped before runs again: it must not find the old stop request.
    if (m_pRun != nullptr) {
        m_pRun->SetStop(false);
    }
    {
        std::lock_guard<std::mutex> state(m_stateMutex);
        m_bRunning = true;
    }
    // The count goes up before the thread exists, so ThreadEntry's decrement can never come before
    // it. The catch below undoes it when creation fails.
    s_nRunningThreads.fetch_add(1);
    try {
        m_thread = std::thread(&TzkThread::ThreadEntry, this);
    } catch (const std::system_error& e) {
        s_nRunningThreads.fetch_sub(1);
        {
            std::lock_guard<std::mutex> state(m_stateMutex);
            m_bRunning = false;
        }
        WriteLog("%s , Start Thread is failed , ErrorCode=%d", "TZK::CORE::TzkThread::Start",
                 e.code().value());
        return false;
    }
    return true;
}

void TzkThread::ThreadEntry() {
    if (m_pRun != nullptr) {
        try {
            m_nResult.store(m_pRun->Run());
        } catch (const std::exception& e) {
            // An exception must not leave a thread; the body should have caught it itself.
            WriteLog("%s , thread body ended by exception: %s", "TZK::CORE::TzkThread::ThreadEntry",
                     e.what());
        } catch (...) {
            WriteLog("%s , thread body ended by unknown exception",
                     "TZK::CORE::TzkThread::ThreadEntry");
        }
    }
    s_nRunningThreads.fetch_sub(1);
    {
        std::lock_guard<std::mutex> state(m_stateMutex);
        m_bRunning = false;
    }
    // The flag is cleared under the mutex before the notify, so Stop's predicate sees false either
    // before it starts waiting or when it wakes.
    m_endedCond.notify_all();
}

void TzkThread::JoinEnded() {
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TzkThread::WakeUp() {
    m_wakeEvent.Set();
    m_ackEvent.WaitFor(std::chrono::milliseconds(0));
}

void TzkThread::SleepUntilWoken() {
    // Set before blocking, so IsSleeping reads true for the whole time the body waits.
    m_bSleeping.store(true);
    m_wakeEvent.Wait();
    m_ackEvent.Set();
    m_bSleeping.store(false);
}

void TzkThread::Stop() {
    TzkMutexLock lock(m_lock);
    // The stop flag goes first: a body woken before it is set would go back to sleep.
    if (m_pRun != nullptr) {
        m_pRun->SetStop(true);
    }
    // Stop wakes a sleeping body so that it can find the stop flag and return.
    WakeUp();
    if (!m_thread.joinable()) {
        return;
    }
    bool bEnded;
    {
        std::unique_lock<std::mutex> state(m_stateMutex);
        // With a predicate, wait_for returns false only when the limit passes and the body is
        // still running. The join below happens in both cases.
        bEnded = m_endedCond.wait_for(state, m_stopWaitLimit, [this] { return !m_bRunning; });
    }
    if (!bEnded) {
        WriteLog("%s,Thread Locked,ErrorCode=%d", "TZK::CORE::TzkThread::_WaitUntilThreadReturned",
                 errno);
    }
    m_thread.join();
}

} // namespace TZK::CORE
