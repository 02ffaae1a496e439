/*
 * Runs a derived class's Run in a loop on one thread between Start and Stop. m_bIdle makes a
 * second Start, or a Stop without a running thread, do nothing.
 */
#include "ThreadBase.h"

#include <system_error>

namespace pollwick {

bool ThreadBase::Start() {
    if (!m_bIdle || !OnStart()) {
        return false;
    }
    m_bStop = false;
    m_bIdle = false;
    try {
        m_thread = std::thread([this] {
            while (!m_bStop) {
                Run();
            }
        });
    } catch (const std::system_error&) {
        // Restores the idle, stopped state so that a later Start may try again.
        m_bStop = true;
        m_bIdle = true;
        return false;
    }
    return true;
}

void ThreadBase::Stop() {
    if (m_bIdle) {
        return;
    }
    m_bStop = true;
    // The flag is set before the wake, so a Run that wakes sees the stop and the loop ends after
    // it returns.
    WakeForStop();
    m_thread.join();
    OnStop();
    m_bIdle = true;
}

} // namespace pollwick
