/*
 * Runs creation passes until stopped; after a pass returning false it sleeps unless a stop arrived
 * meanwhile.
 */
#include "storage/CFileCreater.h"

#include "storage/GP2PFileMng.h"

namespace TZK::P2P {

int32_t CFileCreater::Run() {
    while (!IsStop()) {
        if (!m_pManager->CreatePass(GetStopFlag()) && !IsStop()) {
            m_pThread->SleepUntilWoken();
        }
    }
    return 0;
}

} // namespace TZK::P2P
