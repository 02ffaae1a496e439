#include "net/tracker/TzkClientNetPeer.h"

#include "config/TzkLoadConfig.h"
#include "http/TzkHttpWorkerPool.h"
#include "storage/TzkSmPeice.h"

namespace TZK {
namespace CPEER {

namespace {

constexpr uint32_t kDefaultBlockSize = 8192;
// A block must fit one wire message with room to spare.
constexpr int32_t kMaxBlockKiB = 1024;

} // namespace

TzkClientNetPeer::~TzkClientNetPeer() {
    Stop();
}

uint32_t TzkClientNetPeer::GetBlockSize() {
    const int32_t nKiB = TzkLoadConfig::Instance()->m_nPieceBlockSize;
    return nKiB > 0 && nKiB <= kMaxBlockKiB ? static_cast<uint32_t>(nKiB) * 1024
                                            : kDefaultBlockSize;
}

bool TzkClientNetPeer::StartServer() {
    if (m_bStarted) {
        return true;
    }
    const TzkLoadConfig* pConfig = TzkLoadConfig::Instance();
    SetHttpBlockMode(pConfig->m_bHttpIsStartBlockDown);
    // The plug-in is in place before the first answer can arrive.
    if (pConfig->m_bP2pIsStartBlockDown) {
        AddPlugin(std::make_unique<TZK::P2P::TzkSmPeice>(GetBlockSize()));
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
