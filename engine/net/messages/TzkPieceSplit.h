#pragma once

#include "net/messages/TzkP2PFileBlockResponseMsg.h"
#include "net/messages/TzkPeerPieceResponseMsg.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TZK {
namespace P2P {

// The block responses that carry `piece` in block mode: ceil(L / blockSize) blocks of blockSize
// bytes, the last one shorter when L is not a multiple. Each names the piece, its length L, the
// piece's destination and its own index; its peer id stays zero. None for an empty piece or a
// zero block size.
std::vector<std::unique_ptr<TzkP2PFileBlockResponseMsg>>
SplitPieceResponse(const TzkPeerPieceResponseMsg& piece, uint32_t blockSize);

} // namespace P2P
} // namespace TZK
