#pragma once

#include <atomic>
#include <thread>

namespace pollwick {

// A worker thread object: Start runs Run() in a loop on a new thread until Stop. Stop sets the
// stop flag, wakes the body and joins the thread; a thread is never killed, so its body must
// return within a bound once woken. The most derived class calls Stop in its destructor.
class ThreadBase {
public:
    ThreadBase() = default;
    ThreadBase(const ThreadBase&) = delete;
    ThreadBase& operator=(const ThreadBase&) = delete;
    virtual ~ThreadBase() = default;

    // Starts the thread when it is not running and OnStart agrees; false otherwise or when no
    // thread could be created.
    bool Start();
    // Stops and joins the thread; nothing when it is not running.
    void Stop();

protected:
    bool StopRequested() const { return m_bStop.load(); }

    // One unit of work; may block until there is work or WakeForStop is called.
    virtual void Run() = 0;
    virtual bool OnStart() = 0;
    // Called once the thread has ended.
    virtual void OnStop() = 0;
    // Makes a Run that waits for work return promptly; called after the stop flag is set.
    virtual void WakeForStop() = 0;

private:
    std::thread m_thread;
    std::atomic<bool> m_bStop{true};
    bool m_bIdle = true;
};

} // namespace pollwick
