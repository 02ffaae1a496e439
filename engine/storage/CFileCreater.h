#pragma once

#include "core/TzkThread.h"

#include <cstdint>

namespace TZK::P2P {

class GP2PFileMng;

// Body of the file-creation thread: creation passes while files are queued, asleep on the
// thread's wake event while none is. Its owner, the P2P file manager, stops and joins it.
class CFileCreater : public CORE::TzkThreadRun {
public:
    explicit CFileCreater(GP2PFileMng* pManager) : m_pManager(pManager) {}

    // The thread that runs this body; set before the thread starts.
    void SetThread(CORE::TzkThread* pThread) { m_pThread = pThread; }
    int32_t Run() override;

private:
    GP2PFileMng* m_pManager;
    CORE::TzkThread* m_pThread = nullptr;
};

} // namespace TZK::P2P
