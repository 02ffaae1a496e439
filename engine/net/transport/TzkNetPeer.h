#pragma once

#include "config/TzkFileId.h"
#include "net/messages/TzkNetMsgBase.h"
#include "net/transport/TzkNetAppFrame.h"
#include "net/transport/TzkNetPeerPlusInterface.h"
#include "net/transport/TzkSpeedPlugin.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace TZK {
namespace NETWORK {

// The message pipe between the transport and the application frame: the plug-ins every
// incoming message passes, the traffic counters of the two channels (peers and HTTP), and the
// local delivery that HTTP download workers hand their answers to. The transport's queues and
// threads build on HandleIncoming.
class TzkNetPeer {
public:
    TzkNetPeer();
    virtual ~TzkNetPeer();
    TzkNetPeer(const TzkNetPeer&) = delete;
    TzkNetPeer& operator=(const TzkNetPeer&) = delete;

    // The frame that receives every message (not owned); null drops them.
    void SetAppFrame(TzkNetAppFrame* pFrame) { m_pAppFrame.store(pFrame); }
    TzkNetAppFrame* GetAppFrame() const { return m_pAppFrame.load(); }

    void AddPlugin(std::unique_ptr<TzkNetPeerPlusInterface> pPlugin);
    void RemovePlugins();
    size_t GetPluginCount() const;

    // Whether pieces travel as blocks between peers (channel 0) and from the HTTP workers
    // (channel 1).
    void SetBlockMode(bool bBlockMode) { m_bBlockMode.store(bBlockMode); }
    bool IsBlockMode() const { return m_bBlockMode.load(); }
    void SetHttpBlockMode(bool bBlockMode) { m_bHttpBlockMode.store(bBlockMode); }
    bool IsHttpBlockMode() const { return m_bHttpBlockMode.load(); }

    // The traffic counter of a channel: MSG_CHANNEL_PEER or MSG_CHANNEL_HTTP (any other value
    // gives the peers' counter).
    TzkSpeedPlugin& GetSpeedCounter(uint32_t nChannel);
    const TzkSpeedPlugin& GetSpeedCounter(uint32_t nChannel) const;

    // A decoded message from a peer: counted as received traffic, given to every plug-in in
    // turn, and what remains to the application frame, all on the calling thread.
    void HandleIncoming(std::unique_ptr<TzkNetMsgBase> pMsg);
    // An answer of an HTTP download worker (the pool's delivery callback, pOwner the peer):
    // counted as HTTP traffic and given to the application frame on the calling worker thread,
    // with no queue and no plug-in involved. Nothing happens for an absent peer.
    static void DeliverLocal(void* pOwner, std::unique_ptr<TzkNetMsgBase> pAnswer);

    // Lets every plug-in forget what it holds of a piece.
    void DropPiece(const CPEER::TzkFileId& key, uint32_t nPieceIndex);

private:
    // The piece data a message brings in, counted once: a block when it arrives, a piece
    // response only when its channel does not send blocks (they were counted already).
    void CountArrival(const TzkNetMsgBase& msg);
    void Deliver(TzkNetMsgBase* pMsg);

    std::atomic<TzkNetAppFrame*> m_pAppFrame{nullptr};
    std::atomic<bool> m_bBlockMode{false};
    std::atomic<bool> m_bHttpBlockMode{false};
    TzkSpeedPlugin m_PeerSpeed;
    TzkSpeedPlugin m_HttpSpeed;
    mutable std::shared_mutex m_pluginLock;
    std::vector<std::unique_ptr<TzkNetPeerPlusInterface>> m_Plugins;
};

} // namespace NETWORK
} // namespace TZK
