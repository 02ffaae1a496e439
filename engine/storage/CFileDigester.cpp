#include "storage/CFileDigester.h"

#include "storage/GP2PFileMng.h"

#include <chrono>
#include <vector>

namespace TZK::P2P {

namespace {

// Pieces reach the disk a cache flush at a time; a look this often keeps up with them.
constexpr std::chrono::milliseconds kIdleLook{20};

} // namespace

int32_t CFileDigester::Run() {
    std::vector<GP2PDigestStep> steps;
    while (!IsStop()) {
        switch (m_pManager->DigestPass(steps)) {
        case GP2PDigestPass::Hashed:
            break;
        case GP2PDigestPass::Waiting: {
            std::unique_lock<std::mutex> lock(m_WaitLock);
            m_StopCond.wait_for(lock, kIdleLook, [this] { return IsStop(); });
            break;
        }
        case GP2PDigestPass::Idle:
            if (!IsStop()) {
                m_pThread->SleepUntilWoken();
            }
            break;
        }
    }
    return 0;
}

void CFileDigester::SetStop(bool bStop) {
    {
        std::lock_guard<std::mutex> lock(m_WaitLock);
        CORE::TzkThreadRun::SetStop(bStop);
    }
    m_StopCond.notify_all();
}

} // namespace TZK::P2P
