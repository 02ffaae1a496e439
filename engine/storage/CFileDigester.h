#pragma once

#include "core/TzkThread.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace TZK::P2P {

class GP2PFileMng;

// Body of the digest thread: reads back what downloading files have on disk and advances their
// read-back digests, so each final check finds its file hashed. Between passes it waits a short
// while when files are downloading but have nothing new on disk, and sleeps on the thread's wake
// event when no file needs it. Its owner, the P2P file manager, stops and joins it.
class CFileDigester : public CORE::TzkThreadRun {
public:
    explicit CFileDigester(GP2PFileMng* pManager) : m_pManager(pManager) {}

    // The thread that runs this body; set before the thread starts.
    void SetThread(CORE::TzkThread* pThread) { m_pThread = pThread; }
    int32_t Run() override;
    void SetStop(bool bStop) override;

private:
    GP2PFileMng* m_pManager;
    CORE::TzkThread* m_pThread = nullptr;
    std::mutex m_WaitLock;
    std::condition_variable m_StopCond;
};

} // namespace TZK::P2P
