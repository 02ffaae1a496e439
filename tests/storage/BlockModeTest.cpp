/*
 * Exercises the block mode of the TzkSmPeice plug-in in both directions. Outgoing whole-piece
 * responses are split into kBlock-sized block messages on the data queue. Incoming blocks are
 * collected only for a file, piece and peer seen in an earlier outgoing request, and the block
 * that completes a piece yields a rebuilt piece response. The tests therefore call Request before
 * Receive, then read the plug-in's cache file counters to check what is held, refused, late or
 * rebuilt. A second constructor argument bounds the bytes held.
 */
#include "net/messages/TzkPeerPieceRequestMsg.h"
#include "net/messages/TzkPeerPieceResponseMsg.h"
#include "storage/TzkSmPeice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

using TZK::CPEER::TzkFileId;
using TZK::NETWORK::TzkNetAddress;
using TZK::NETWORK::TzkNetMsgBase;
using TZK::NETWORK::TzkNetMsgQueue;
using TZK::P2P::TzkP2PFileBlockResponseMsg;
using TZK::P2P::TzkPeerPieceRequestMsg;
using TZK::P2P::TzkPeerPieceResponseMsg;
using TZK::P2P::TzkSmPeice;

// A 20000-byte piece splits into 8192 + 8192 + 3616.
constexpr uint32_t kBlock = 8192;
const TzkFileId kKey("0123456789abcdef0123456789abcdef");
// Two peers on the same port, the second used as a sender that was never asked.
const TzkNetAddress kPeer(0x0100007F, 5000);
const TzkNetAddress kOtherPeer(0x0200007F, 5000);

// Bytes follow i * 7 + seed, wrapping at 256, so pieces with different seeds differ and a
// misplaced block changes the result.
std::vector<uint8_t> PieceBytes(size_t length, uint8_t seed) {
    std::vector<uint8_t> bytes(length);
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    }
    return bytes;
}

// The block a peer sends for bytes [index * kBlock, +length) of a piece.
std::unique_ptr<TzkNetMsgBase> Block(uint32_t pieceIndex, const std::vector<uint8_t>& piece,
                                     uint32_t blockIndex, const TzkNetAddress& from = kPeer,
                                     size_t length = 0) {
    auto block = std::make_unique<TzkP2PFileBlockResponseMsg>();
    block->m_FileKey = kKey;
    block->m_nPieceIndex = pieceIndex;
    // The stated piece length is the size of the vector passed, so passing a longer vector makes a
    // block claim a longer piece.
    block->m_nPieceLength = static_cast<uint32_t>(piece.size());
    block->m_nBlockIndex = blockIndex;
    const size_t offset = size_t(blockIndex) * kBlock;
    // Length 0 means the natural size: the rest of the piece, up to kBlock. For block 2 of 20000
    // bytes that is 20000 - 16384 = 3616. An explicit length forges blocks of the wrong size.
    if (length == 0) {
        length = std::min<size_t>(kBlock, piece.size() - offset);
    }
    block->m_Data.assign(piece.begin() + offset, piece.begin() + offset + length);
    block->m_AddrFrom = from;
    return block;
}

class BlockModeTest : public ::testing::Test {
protected:
    // The plug-in sees the piece request on its way out to the peer.
    void Request(uint32_t pieceIndex, const TzkNetAddress& to = kPeer) {
        // Registers the file, piece and peer as awaited; without this step, blocks for them are
        // dropped.
        auto request = std::make_unique<TzkPeerPieceRequestMsg>();
        request->m_FileKey = kKey;
        request->m_nPieceIndex = pieceIndex;
        request->m_AddrTo = to;
        // Even with a data queue given, the request must come back as it is and not be split.
        auto out = plugin.OnSendMsg(std::move(request), nullptr, &dataQueue);
        ASSERT_NE(out, nullptr) << "a request goes out unchanged";
        EXPECT_EQ(out->GetMsgId(), TZK::NETWORK::ID_OF_NET_MSG_PEER_PIECE_REQUEST);
    }
    // No queues are given, so a rebuilt piece comes back as the return value instead of being
    // queued.
    std::unique_ptr<TzkNetMsgBase> Receive(std::unique_ptr<TzkNetMsgBase> msg) {
        return plugin.OnRecvMsg(std::move(msg), true, nullptr, nullptr);
    }
    const TZK::P2P::Gp2pCacheFile& Cache() {
        // The per-file cache, which the first request for kKey brings into being.
        auto file = plugin.GetCacheFileList().GetCacheFile(kKey);
        EXPECT_NE(file, nullptr);
        return *file;
    }

    // Only the block size is given here, unlike BlockModeMemory, which also sets a bound on held
    // bytes.
    TzkSmPeice plugin{kBlock};
    TzkNetMsgQueue dataQueue;
};

TEST_F(BlockModeTest, PieceResponseGoesOutAsBlocks) {
    auto response = std::make_unique<TzkPeerPieceResponseMsg>();
    response->m_FileKey = kKey;
    response->m_nPieceIndex = 3;
    response->m_Data = PieceBytes(20000, 1);
    response->m_AddrTo = kPeer;
    // Null means the response was consumed, and its blocks went onto dataQueue in its place, each
    // carrying the peer and the whole piece length.
    EXPECT_EQ(plugin.OnSendMsg(std::move(response), nullptr, &dataQueue), nullptr);
    ASSERT_EQ(dataQueue.Size(), 3u);
    std::vector<size_t> lengths;
    while (auto msg = dataQueue.TryPop()) {
        const auto& block = dynamic_cast<const TzkP2PFileBlockResponseMsg&>(*msg);
        lengths.push_back(block.m_Data.size());
        EXPECT_EQ(block.m_AddrTo, kPeer);
        EXPECT_EQ(block.m_nPieceLength, 20000u);
    }
    // Two full blocks of 8192, then the 3616 left over.
    EXPECT_EQ(lengths, (std::vector<size_t>{8192, 8192, 3616}));

    // An answer without the piece, or with nowhere to put blocks, goes out as it is.
    auto invalid = std::make_unique<TzkPeerPieceResponseMsg>();
    invalid->m_nResult = TZK::NETWORK::MSG_INVALID;
    EXPECT_NE(plugin.OnSendMsg(std::move(invalid), nullptr, &dataQueue), nullptr);
    auto unqueued = std::make_unique<TzkPeerPieceResponseMsg>();
    unqueued->m_Data = PieceBytes(100, 2);
    EXPECT_NE(plugin.OnSendMsg(std::move(unqueued), nullptr, nullptr), nullptr);
    EXPECT_EQ(dataQueue.Size(), 0u);
}

TEST_F(BlockModeTest, PieceIsRebuiltAfterItsLastBlockInAnyOrder) {
    std::array<uint32_t, 3> order = {0, 1, 2};
    uint32_t pieceIndex = 0;
    // next_permutation, starting from the sorted order, visits all six orders once, each on a new
    // piece index from 0 to 5.
    do {
        const std::vector<uint8_t> piece = PieceBytes(20000, uint8_t(pieceIndex));
        Request(pieceIndex);
        ASSERT_NE(Receive(Block(pieceIndex, piece, order[0])), nullptr) << "counted by the session";
        ASSERT_NE(Receive(Block(pieceIndex, piece, order[1])), nullptr);
        // The third block completes the piece and comes back as a piece response with the joined
        // bytes, the sender as its source, and result OK.
        auto rebuilt = Receive(Block(pieceIndex, piece, order[2]));
        ASSERT_NE(rebuilt, nullptr);
        const auto* response = dynamic_cast<const TzkPeerPieceResponseMsg*>(rebuilt.get());
        ASSERT_NE(response, nullptr) << "order " << order[0] << order[1] << order[2];
        EXPECT_EQ(response->m_Data, piece) << "order " << order[0] << order[1] << order[2];
        EXPECT_EQ(response->m_nPieceIndex, pieceIndex);
        EXPECT_EQ(response->m_AddrFrom, kPeer);
        EXPECT_EQ(response->m_nResult, TZK::NETWORK::MSG_OK);
        ++pieceIndex;
    } while (std::next_permutation(order.begin(), order.end()));
    // After six rebuilds nothing is held, so a rebuilt piece's blocks are released.
    EXPECT_EQ(Cache().GetPiecesRebuilt(), 6u);
    EXPECT_EQ(Cache().GetBlocksHeld(), 0u);
    EXPECT_EQ(plugin.GetCacheFileList().GetHeldBytes(), 0u);
}

TEST_F(BlockModeTest, WithAnIncomingQueueTheJoinedPieceFollowsItsLastBlock) {
    // 10000 bytes are two blocks, 8192 and 1808, received here last block first.
    const std::vector<uint8_t> piece = PieceBytes(10000, 5);
    Request(8);
    TzkNetMsgQueue incoming;
    ASSERT_NE(plugin.OnRecvMsg(Block(8, piece, 1), true, &incoming, nullptr), nullptr);
    EXPECT_EQ(incoming.Size(), 0u);
    // With an incoming queue, the completing block is returned like any other and the rebuilt
    // piece response is queued in addition.
    auto last = plugin.OnRecvMsg(Block(8, piece, 0), true, &incoming, nullptr);
    ASSERT_NE(dynamic_cast<TzkP2PFileBlockResponseMsg*>(last.get()), nullptr)
        << "the completing block goes on like the others";
    ASSERT_EQ(incoming.Size(), 1u);
    auto joined = incoming.TryPop();
    const auto* response = dynamic_cast<const TzkPeerPieceResponseMsg*>(joined.get());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->m_Data, piece);
}

TEST_F(BlockModeTest, RepeatedBlockIsStoredOnce) {
    const std::vector<uint8_t> piece = PieceBytes(20000, 9);
    Request(1);
    ASSERT_NE(Receive(Block(1, piece, 0)), nullptr);
    // The duplicate is swallowed and not stored again: still one block, 8192 bytes.
    EXPECT_EQ(Receive(Block(1, piece, 0)), nullptr);
    EXPECT_EQ(Cache().GetBlocksHeld(), 1u);
    EXPECT_EQ(Cache().GetHeldBytes(), 8192u);
    ASSERT_NE(Receive(Block(1, piece, 2)), nullptr);
    // Blocks 0 and 2 are held, and block 1 completes the piece.
    auto rebuilt = Receive(Block(1, piece, 1));
    ASSERT_NE(dynamic_cast<TzkPeerPieceResponseMsg*>(rebuilt.get()), nullptr);
}

TEST_F(BlockModeTest, LateBlocksAreCountedUntilThePieceIsDroppedAndAskedAgain) {
    // 16384 bytes are exactly two full blocks.
    const std::vector<uint8_t> piece = PieceBytes(16384, 4);
    Request(5);
    ASSERT_NE(Receive(Block(5, piece, 0)), nullptr);
    ASSERT_NE(dynamic_cast<TzkPeerPieceResponseMsg*>(Receive(Block(5, piece, 1)).get()), nullptr);
    EXPECT_TRUE(Cache().IsPieceDone(5));

    EXPECT_EQ(Receive(Block(5, piece, 1)), nullptr) << "a block of a rebuilt piece is ignored";
    // Counted as late rather than held.
    EXPECT_EQ(Cache().GetLateBlocks(), 1u);
    EXPECT_EQ(Cache().GetBlocksHeld(), 0u);

    // The rebuilt piece failed its check: dropped, its late blocks are no longer awaited.
    plugin.DropPiece(kKey, 5);
    EXPECT_FALSE(Cache().IsPieceDone(5));
    // Once dropped and not asked for again, the piece's blocks are no longer accepted.
    EXPECT_EQ(Receive(Block(5, piece, 0)), nullptr);
    // Asked again, it is collected again.
    Request(5);
    ASSERT_NE(Receive(Block(5, piece, 0)), nullptr);
    auto rebuilt = Receive(Block(5, piece, 1));
    const auto* response = dynamic_cast<const TzkPeerPieceResponseMsg*>(rebuilt.get());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->m_Data, piece);
    // Both rebuilds are counted.
    EXPECT_EQ(Cache().GetPiecesRebuilt(), 2u);
}

TEST_F(BlockModeTest, PieceAskedAgainWithoutDropIsCollectedAgain) {
    // A rebuilt piece the session could not use (paused engine) is asked for again later.
    const std::vector<uint8_t> piece = PieceBytes(8192, 3);
    Request(2);
    ASSERT_NE(dynamic_cast<TzkPeerPieceResponseMsg*>(Receive(Block(2, piece, 0)).get()), nullptr);
    // A second request for a piece already rebuilt makes it collectable again without DropPiece.
    Request(2);
    ASSERT_NE(dynamic_cast<TzkPeerPieceResponseMsg*>(Receive(Block(2, piece, 0)).get()), nullptr);
}

TEST_F(BlockModeTest, BlocksThatDoNotFitTheirPieceAreRefused) {
    const std::vector<uint8_t> piece = PieceBytes(20000, 6);
    // 28192 bytes are four blocks, so its block 3 lies past the three blocks of the 20000-byte
    // piece.
    const std::vector<uint8_t> big = PieceBytes(20000 + kBlock, 6);
    Request(7);
    struct Case {
        const char* what;
        std::unique_ptr<TzkNetMsgBase> block;
    };
    std::vector<Case> cases;
    cases.push_back({"longer than the block size", Block(7, piece, 0, kPeer, kBlock + 1)});
    cases.push_back({"a middle block cut short", Block(7, piece, 1, kPeer, 100)});
    cases.push_back({"an index past the piece", Block(7, big, 3)});
    auto otherLength = Block(7, piece, 0);
    // Same data, but claiming a 30000-byte piece.
    dynamic_cast<TzkP2PFileBlockResponseMsg&>(*otherLength).m_nPieceLength = 30000;
    cases.push_back({"another piece length than its first block", std::move(otherLength)});
    // Block 2 is the first block received for piece 7, so the forged blocks built above are judged
    // against it.
    ASSERT_NE(Receive(Block(7, piece, 2)), nullptr);
    for (Case& c : cases) {
        EXPECT_EQ(Receive(std::move(c.block)), nullptr) << c.what;
    }
    // All four forged blocks are refused and counted.
    EXPECT_EQ(Cache().GetRefusedBlocks(), cases.size());
    EXPECT_EQ(Cache().GetBlocksHeld(), 1u) << "refused blocks do not count towards the piece";
    // Refusals leave the piece collectable: blocks 0 and 1 complete it with the right bytes.
    ASSERT_NE(Receive(Block(7, piece, 0)), nullptr);
    auto rebuilt = Receive(Block(7, piece, 1));
    const auto* response = dynamic_cast<const TzkPeerPieceResponseMsg*>(rebuilt.get());
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->m_Data, piece);
}

TEST_F(BlockModeTest, BlocksNobodyAskedForAreDropped) {
    const std::vector<uint8_t> piece = PieceBytes(16384, 8);
    // Nothing has been requested yet, so the block is dropped and no cache file is made.
    EXPECT_EQ(Receive(Block(1, piece, 0)), nullptr) << "a file never asked for";
    EXPECT_EQ(plugin.GetCacheFileList().GetCacheFile(kKey), nullptr) << "creates nothing";
    Request(1);
    // Piece 2 of a requested file, and piece 1 sent by kOtherPeer, are both dropped.
    EXPECT_EQ(Receive(Block(2, piece, 0)), nullptr) << "a piece never asked for";
    EXPECT_EQ(Receive(Block(1, piece, 0, kOtherPeer)), nullptr) << "a peer never asked";
    EXPECT_EQ(Cache().GetBlocksHeld(), 0u);
    // Other messages pass untouched.
    auto other = std::make_unique<TzkPeerPieceResponseMsg>();
    EXPECT_NE(Receive(std::move(other)), nullptr);
}

TEST(BlockModeMemory, HeldBlocksStayWithinTheBound) {
    // Room for three blocks: a fourth piece in flight pushes out the one touched least recently.
    TzkSmPeice plugin(kBlock, 3 * kBlock);
    // Each piece is two blocks, so the four first blocks make 32768 bytes, one block over the
    // 24576 bound.
    const std::vector<uint8_t> piece = PieceBytes(2 * kBlock, 1);
    for (uint32_t index = 0; index < 4; ++index) {
        auto request = std::make_unique<TzkPeerPieceRequestMsg>();
        request->m_FileKey = kKey;
        request->m_nPieceIndex = index;
        request->m_AddrTo = kPeer;
        // With no data queue, the requests only register pieces 0 to 3 as awaited.
        plugin.OnSendMsg(std::move(request), nullptr, nullptr);
    }
    const auto receive = [&](uint32_t index, uint32_t block) {
        return plugin.OnRecvMsg(Block(index, piece, block), true, nullptr, nullptr);
    };
    for (uint32_t index = 0; index < 4; ++index) {
        ASSERT_NE(receive(index, 0), nullptr);
        // Held bytes never exceed the bound, even after the fourth first block.
        EXPECT_LE(plugin.GetCacheFileList().GetHeldBytes(), 3u * kBlock);
    }
    // Exactly one piece, piece 0, was discarded.
    EXPECT_EQ(plugin.GetCacheFileList().GetDiscardedPieces(), 1u);
    // Pieces 1 to 3 complete with their second block; piece 0 lost its first one.
    for (uint32_t index = 1; index < 4; ++index) {
        EXPECT_NE(dynamic_cast<TzkPeerPieceResponseMsg*>(receive(index, 1).get()), nullptr)
            << index;
    }
    // Piece 0's second block cannot complete it, since its first block was pushed out.
    EXPECT_EQ(dynamic_cast<TzkPeerPieceResponseMsg*>(receive(0, 1).get()), nullptr);
    // What remains held is only that second block of piece 0, 8192 bytes; the rebuilt pieces hold
    // nothing.
    EXPECT_EQ(plugin.GetCacheFileList().GetHeldBytes(), kBlock);

    // A piece longer than the bound could never be held whole: refused from its first block.
    const std::vector<uint8_t> huge = PieceBytes(4 * kBlock, 2);
    auto request = std::make_unique<TzkPeerPieceRequestMsg>();
    request->m_FileKey = kKey;
    request->m_nPieceIndex = 9;
    request->m_AddrTo = kPeer;
    plugin.OnSendMsg(std::move(request), nullptr, nullptr);
    // 4 × 8192 = 32768 bytes exceed 24576, so even the first block is refused.
    EXPECT_EQ(plugin.OnRecvMsg(Block(9, huge, 0), true, nullptr, nullptr), nullptr);
}

} // namespace
