/*
 * Checks how TzkNetPeer hands messages to its application frame and how it counts traffic.
 * RecordingFrame builds its message table slowly and notes each dispatch with the message id, the
 * thread it ran on and the piece size. It also counts dispatches that saw a half-built table. The
 * tests cover local delivery from worker threads, the HTTP and peer speed counters in both block
 * modes, and the joining of blocks by the piece plugin. A final test drives TzkSpeedPlugin with a
 * clock set by the test.
 */
#include "net/messages/TzkP2PFileBlockResponseMsg.h"
#include "net/messages/TzkPeerPieceRequestMsg.h"
#include "net/messages/TzkPeerPieceResponseMsg.h"
#include "net/transport/TzkNetAppFrame.h"
#include "net/transport/TzkNetPeer.h"
#include "storage/TzkSmPeice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using TZK::CPEER::TzkFileId;
using TZK::NETWORK::MSG_CHANNEL_HTTP;
using TZK::NETWORK::MSG_CHANNEL_PEER;
using TZK::NETWORK::TzkNetAddress;
using TZK::NETWORK::TzkNetMsgBase;
using TZK::NETWORK::TzkNetPeer;
using TZK::NETWORK::TzkSpeedPlugin;
using TZK::P2P::TzkP2PFileBlockResponseMsg;
using TZK::P2P::TzkPeerPieceResponseMsg;

const TzkFileId kKey("00112233445566778899aabbccddeeff");
const TzkFileId kOtherKey("ffeeddccbbaa99887766554433221100");
const TzkNetAddress kPeer(0x0100007F, 7000);

// Records what reaches it; the table is filled slowly so that concurrent first deliveries would
// see it half-filled if they did not wait for it.
class RecordingFrame : public TZK::NETWORK::TzkNetAppFrame {
public:
    // One dispatch as seen by the frame: the message id, the thread it ran on, and the data size
    // when the message is a piece response (0 otherwise).
    struct Seen {
        uint16_t id;
        std::thread::id thread;
        size_t bytes;
    };

    std::vector<Seen> Taken() const {
        std::lock_guard<std::mutex> guard(lock);
        return seen;
    }

    std::atomic<int> prepared{0};
    std::atomic<int> incompleteLookups{0};

protected:
    // Fills the two table entries with a pause between them, so a dispatch that did not wait for
    // preparation to finish finds only one entry and is counted as incomplete.
    void _M_PrepareMsgMap() override { // NOLINT(bugprone-reserved-identifier)
        ++prepared;
        table[TZK::NETWORK::ID_OF_NET_MSG_PEER_PIECE_RESPONSE] = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        table[TZK::NETWORK::ID_OF_NET_MSG_P2P_BLOCK_RESPONSE] = true;
    }
    // Returns false for ids absent from the table. Only piece responses record a byte count.
    bool Dispatch(TzkNetMsgBase* msg, TzkNetPeer* /*peer*/) override {
        if (table.size() != 2) {
            ++incompleteLookups;
        }
        if (table.count(msg->GetMsgId()) == 0) {
            return false;
        }
        size_t bytes = 0;
        if (const auto* piece = dynamic_cast<const TzkPeerPieceResponseMsg*>(msg)) {
            bytes = piece->m_Data.size();
        }
        std::lock_guard<std::mutex> guard(lock);
        seen.push_back({msg->GetMsgId(), std::this_thread::get_id(), bytes});
        return true;
    }

private:
    std::map<uint16_t, bool> table;
    mutable std::mutex lock;
    std::vector<Seen> seen;
};

// Builds a piece for kKey whose data is length bytes of 0x5A. The result code lets a test build
// failed answers.
std::unique_ptr<TzkPeerPieceResponseMsg> Piece(uint32_t channel, size_t length,
                                               uint16_t result = TZK::NETWORK::MSG_OK) {
    auto piece = std::make_unique<TzkPeerPieceResponseMsg>();
    piece->m_nChannel = channel;
    piece->m_FileKey = kKey;
    piece->m_nResult = result;
    piece->m_Data.assign(length, 0x5A);
    return piece;
}

// Carries no data; only m_nLocalBlockLength states how many bytes the block stands for, which is
// what HTTP block mode counts.
std::unique_ptr<TzkP2PFileBlockResponseMsg> HttpBlock(uint32_t length) {
    auto block = std::make_unique<TzkP2PFileBlockResponseMsg>();
    block->m_nChannel = MSG_CHANNEL_HTTP;
    block->m_FileKey = kKey;
    block->m_nLocalBlockLength = length;
    return block;
}

// Four first deliveries race on a fresh peer. The table must be prepared exactly once, no lookup
// may see it half filled, and all four messages still arrive.
TEST(NetPeer, MessageTableIsCompleteBeforeAnyThreadLooksUp) {
    RecordingFrame frame;
    TzkNetPeer peer;
    peer.SetAppFrame(&frame);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back(
            [&peer] { TzkNetPeer::DeliverLocal(&peer, Piece(MSG_CHANNEL_HTTP, 10)); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(frame.prepared.load(), 1);
    EXPECT_EQ(frame.incompleteLookups.load(), 0);
    EXPECT_EQ(frame.Taken().size(), 4u);
}

// DeliverLocal dispatches on the calling thread. Only the OK piece adds to the HTTP counter,
// giving 1000 rather than 1500, and the peer channel stays at 0.
TEST(NetPeer, LocalAnswersReachTheFrameOnTheWorkerThreadAndCountAsHttp) {
    RecordingFrame frame;
    TzkNetPeer peer;
    peer.SetAppFrame(&frame);
    std::thread worker([&peer] {
        TzkNetPeer::DeliverLocal(&peer, Piece(MSG_CHANNEL_HTTP, 1000));
        // A failed answer may carry bytes that mean nothing: not traffic.
        TzkNetPeer::DeliverLocal(&peer, Piece(MSG_CHANNEL_HTTP, 500, TZK::NETWORK::MSG_INVALID));
    });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    const auto seen = frame.Taken();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].thread, workerId);
    EXPECT_EQ(seen[0].bytes, 1000u);
    EXPECT_EQ(peer.GetSpeedCounter(MSG_CHANNEL_HTTP).GetReceivedBytes(kKey), 1000u);
    EXPECT_EQ(peer.GetSpeedCounter(MSG_CHANNEL_PEER).GetReceivedBytes(kKey), 0u);

    // Without a peer nothing happens.
    TzkNetPeer::DeliverLocal(nullptr, Piece(MSG_CHANNEL_HTTP, 1000));
}

// In this mode the two blocks add 600 + 400 = 1000 bytes. The piece that follows is dispatched but
// adds nothing, so the total stays 1000 instead of 2000.
TEST(NetPeer, HttpBlockModeCountsEachByteOnce) {
    RecordingFrame frame;
    TzkNetPeer peer;
    peer.SetAppFrame(&frame);
    peer.SetHttpBlockMode(true);
    TzkNetPeer::DeliverLocal(&peer, HttpBlock(600));
    TzkNetPeer::DeliverLocal(&peer, HttpBlock(400));
    TzkNetPeer::DeliverLocal(&peer, Piece(MSG_CHANNEL_HTTP, 1000));
    EXPECT_EQ(peer.GetSpeedCounter(MSG_CHANNEL_HTTP).GetReceivedBytes(kKey), 1000u)
        << "the blocks were counted; the piece that follows them is the same bytes";
    EXPECT_EQ(frame.Taken().size(), 3u);
}

// The plugin is shown the outgoing request for piece 4 before the blocks arrive. The blocks come
// out of order: block 1 with 1808 bytes, then block 0 with 8192 bytes, which together make the
// 10000-byte piece. The peer counter then holds 10000 once.
TEST(NetPeer, PeerBlocksAreJoinedByThePluginAndCountedOnArrival) {
    RecordingFrame frame;
    TzkNetPeer peer;
    peer.SetAppFrame(&frame);
    peer.SetBlockMode(true);
    auto plugin = std::make_unique<TZK::P2P::TzkSmPeice>(8192);
    auto request = std::make_unique<TZK::P2P::TzkPeerPieceRequestMsg>();
    request->m_FileKey = kKey;
    request->m_nPieceIndex = 4;
    request->m_AddrTo = kPeer;
    plugin->OnSendMsg(std::move(request), nullptr, nullptr);
    peer.AddPlugin(std::move(plugin));

    for (uint32_t index : {1u, 0u}) {
        auto block = std::make_unique<TzkP2PFileBlockResponseMsg>();
        block->m_FileKey = kKey;
        block->m_nPieceIndex = 4;
        block->m_nPieceLength = 10000;
        block->m_nBlockIndex = index;
        block->m_Data.assign(index == 0 ? 8192 : 1808, uint8_t(index));
        block->m_AddrFrom = kPeer;
        peer.HandleIncoming(std::move(block));
    }
    // Both blocks reach the frame, the joined piece right after the block that completed it.
    const auto seen = frame.Taken();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].id, TZK::NETWORK::ID_OF_NET_MSG_P2P_BLOCK_RESPONSE);
    EXPECT_EQ(seen[1].id, TZK::NETWORK::ID_OF_NET_MSG_P2P_BLOCK_RESPONSE);
    EXPECT_EQ(seen[2].id, TZK::NETWORK::ID_OF_NET_MSG_PEER_PIECE_RESPONSE);
    EXPECT_EQ(seen[2].bytes, 10000u);
    EXPECT_EQ(peer.GetSpeedCounter(MSG_CHANNEL_PEER).GetReceivedBytes(kKey), 10000u);
}

// Times step in thousands per second. Bytes of a finished second count for four seconds, averaged
// over four. The second from 10000 holds 4000 bytes for kKey, so from 11000 to 14999 the rate is
// 4000 / 4 = 1000. The total is (4000 + 800) / 4 = 1200 and the upload rate is 400 / 4 = 100. At
// 15000 the second has left the window, while the byte totals keep every byte.
TEST(SpeedPlugin, RateIsTheAverageOfTheLastWholeSeconds) {
    uint64_t now = 10000;
    TzkSpeedPlugin speed([&now] { return now; });
    speed.CountReceived(kKey, 3000);
    now = 10500;
    speed.CountReceived(kKey, 1000);
    speed.CountReceived(kOtherKey, 800);
    speed.CountSent(kKey, 400);
    EXPECT_EQ(speed.GetDownloadSpeed(kKey), 0u) << "the running second does not count yet";
    now = 11000;
    EXPECT_EQ(speed.GetDownloadSpeed(kKey), 1000u);
    EXPECT_EQ(speed.GetTotalDownloadSpeed(), 1200u);
    EXPECT_EQ(speed.GetUploadSpeed(kKey), 100u);
    now = 14999;
    EXPECT_EQ(speed.GetDownloadSpeed(kKey), 1000u);
    now = 15000;
    EXPECT_EQ(speed.GetDownloadSpeed(kKey), 0u) << "out of the window";
    EXPECT_EQ(speed.GetReceivedBytes(kKey), 4000u);
    EXPECT_EQ(speed.GetSentBytes(kOtherKey), 0u);
}

} // namespace
