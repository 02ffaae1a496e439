/*
 * Incoming messages are counted, passed through the plug-ins under a shared lock, and then handed
 * to the application frame. Adding or removing plug-ins takes the exclusive lock, so those calls
 * wait for any message still passing through.
 */
#include "net/transport/TzkNetPeer.h"

#include <mutex>

namespace TZK {
namespace NETWORK {

TzkNetPeer::TzkNetPeer() = default;

TzkNetPeer::~TzkNetPeer() = default;

void TzkNetPeer::AddPlugin(std::unique_ptr<TzkNetPeerPlusInterface> pPlugin) {
    if (!pPlugin) {
        return;
    }
    std::unique_lock<std::shared_mutex> guard(m_pluginLock);
    m_Plugins.push_back(std::move(pPlugin));
}

void TzkNetPeer::RemovePlugins() {
    std::unique_lock<std::shared_mutex> guard(m_pluginLock);
    m_Plugins.clear();
}

size_t TzkNetPeer::GetPluginCount() const {
    std::shared_lock<std::shared_mutex> guard(m_pluginLock);
    return m_Plugins.size();
}

TzkSpeedPlugin& TzkNetPeer::GetSpeedCounter(uint32_t nChannel) {
    return nChannel == MSG_CHANNEL_HTTP ? m_HttpSpeed : m_PeerSpeed;
}

const TzkSpeedPlugin& TzkNetPeer::GetSpeedCounter(uint32_t nChannel) const {
    return nChannel == MSG_CHANNEL_HTTP ? m_HttpSpeed : m_PeerSpeed;
}

void TzkNetPeer::CountArrival(const TzkNetMsgBase& msg) {
    // On a channel that sends blocks, each block was counted as it arrived, so the piece response
    // joined from them is skipped. For example, with block mode on, a peer piece response counts
    // nothing here, while each block response counts its length.
    const bool bBlocks = msg.m_nChannel == MSG_CHANNEL_HTTP ? IsHttpBlockMode() : IsBlockMode();
    if (bBlocks && msg.GetMsgId() == ID_OF_NET_MSG_PEER_PIECE_RESPONSE) {
        return;
    }
    GetSpeedCounter(msg.m_nChannel).CountReceived(msg);
}

void TzkNetPeer::Deliver(TzkNetMsgBase* pMsg) {
    TzkNetAppFrame* pFrame = GetAppFrame();
    if (pFrame != nullptr) {
        pFrame->OnMessage(pMsg, this);
    }
}

void TzkNetPeer::HandleIncoming(std::unique_ptr<TzkNetMsgBase> pMsg) {
    if (!pMsg) {
        return;
    }
    // Counted before the plug-ins: a piece they join from blocks is not traffic of its own.
    CountArrival(*pMsg);
    // What the plug-ins make of the message (a piece joined from its blocks) follows it.
    TzkNetMsgQueue made;
    {
        std::shared_lock<std::shared_mutex> guard(m_pluginLock);
        for (const auto& pPlugin : m_Plugins) {
            // A plug-in that returns null holds the message back, and the later plug-ins never see
            // it.
            if (!pMsg) {
                break;
            }
            pMsg = pPlugin->OnRecvMsg(std::move(pMsg), IsBlockMode(), &made, nullptr);
        }
    }
    if (pMsg) {
        Deliver(pMsg.get());
    }
    // Joined pieces reach the frame after the message that completed them, in the order the
    // plug-ins made them.
    while (const std::unique_ptr<TzkNetMsgBase> pMade = made.TryPop()) {
        Deliver(pMade.get());
    }
}

void TzkNetPeer::DeliverLocal(void* pOwner, std::unique_ptr<TzkNetMsgBase> pAnswer) {
    // pOwner is the peer that StartServer handed to the worker pool; the callback signature
    // carries it untyped.
    auto* pThis = static_cast<TzkNetPeer*>(pOwner);
    if (pThis == nullptr || !pAnswer) {
        return;
    }
    pThis->CountArrival(*pAnswer);
    pThis->Deliver(pAnswer.get());
}

void TzkNetPeer::DropPiece(const CPEER::TzkFileId& key, uint32_t nPieceIndex) {
    std::shared_lock<std::shared_mutex> guard(m_pluginLock);
    for (const auto& pPlugin : m_Plugins) {
        pPlugin->DropPiece(key, nPieceIndex);
    }
}

} // namespace NETWORK
} // namespace TZK
