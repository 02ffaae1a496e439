/*
 * Checks SplitPieceResponse, which cuts a piece response into block responses of at most the given
 * size. Each block must keep the piece's index, length, file key and destination, carry its own
 * running block index and a default peer id, and join back into the original bytes in order. Sizes
 * that divide exactly, a single byte, an empty piece and a zero block size are all covered.
 */
#include "WireFixtures.h"

#include "net/messages/TzkPieceSplit.h"

#include <gtest/gtest.h>

namespace {

using TZK::P2P::SplitPieceResponse;
using TZK::P2P::TzkPeerPieceResponseMsg;

// Byte i is i * 31 modulo 256, so blocks joined in the wrong order or shifted give different data.
TzkPeerPieceResponseMsg Piece(size_t length) {
    TzkPeerPieceResponseMsg piece;
    piece.m_AddrTo = wirefixtures::AddrY();
    piece.m_FileKey = wirefixtures::Key();
    piece.m_nPieceIndex = 7;
    for (size_t i = 0; i < length; ++i) {
        piece.m_Data.push_back(static_cast<uint8_t>(i * 31));
    }
    return piece;
}

TEST(PieceSplit, BlocksCoverThePieceInOrder) {
    struct {
        size_t pieceLength;
        std::vector<size_t> blockLengths;
    } const cases[] = {
        {20000, {8192, 8192, 3616}},
        {16384, {8192, 8192}},
        {1, {1}},
        {0, {}},
    };
    for (const auto& c : cases) {
        const TzkPeerPieceResponseMsg piece = Piece(c.pieceLength);
        const auto blocks = SplitPieceResponse(piece, 8192);
        ASSERT_EQ(blocks.size(), c.blockLengths.size()) << c.pieceLength;
        std::vector<uint8_t> joined;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const auto& block = *blocks[i];
            EXPECT_EQ(block.m_Data.size(), c.blockLengths[i]);
            EXPECT_EQ(block.m_nBlockIndex, i);
            EXPECT_EQ(block.m_nPieceLength, c.pieceLength);
            EXPECT_EQ(block.m_nPieceIndex, 7u);
            EXPECT_EQ(block.m_FileKey, piece.m_FileKey);
            EXPECT_EQ(block.m_AddrTo, piece.m_AddrTo);
            EXPECT_EQ(block.m_PeerId, TZK::CORE::TzkDigest());
            joined.insert(joined.end(), block.m_Data.begin(), block.m_Data.end());
        }
        EXPECT_EQ(joined, piece.m_Data) << c.pieceLength;
    }
}

// A block size of zero yields an empty list rather than a loop that never ends.
TEST(PieceSplit, ZeroBlockSizeGivesNoBlocks) {
    EXPECT_TRUE(SplitPieceResponse(Piece(100), 0).empty());
}

} // namespace
