#include "net/tracker/TzkClientNetPeer.h"

#include "config/TzkLoadConfig.h"
#include "http/TzkHttpWorkerPool.h"
#include "storage/TzkSmPeice.h"

namespace TZK {
namespace CPEER {

TzkClientNetPeer::~TzkClientNetPeer() {
    Stop();
}

bool TzkClientNetPeer::StartServer() {
    if (m_bStarted) {
        return true;
    }
    const TzkLoadConfig* pConfig = TzkLoadConfig::Instance();
    SetHttpBlockMode(pConfig->m_bHttpIsStartBlockDown);
    // The plug-in is in place before the first answer can arrive.
    if (pConfig->m_bP2pIsStartBlockDown) {
        AddPlugin(
            std::make_unique<TZK::P2P::TzkSmPeice>(TzkLoadConfig::Instance()->GetBlockSize()));
        SetBlockMode(true);
    }
    TZK::NETWORK::TzkHttpWorkerPool::Instance()->StartHttpWorkers(
        pConfig->m_bHttpIsStartBlockDown, this, &TZK::NETWORK::TzkNetPeer::DeliverLocal);
    m_bStarted = true;
    return true;
}

void TzkClientNetPeer::Stop() {
    if (!m_bStarted) {
        return;
    }
    // No worker may deliver to this peer once Stop returns.
    TZK::NETWORK::TzkHttpWorkerPool::Instance()->StopHttpWorkers();
    RemovePlugins();
    SetBlockMode(false);
    m_bStarted = false;
}

} // namespace CPEER
} // namespace TZK
