#include "storage/GP2PFileInfo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using TZK::P2P::GP2PFileInfo;

// The side-file reader on arbitrary bytes. The expected piece count is the one the bytes claim,
// or one more when the first byte is odd, so both the matching and the refusing paths run. A
// record that is accepted must encode back to its own bytes (map bytes normalised).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    uint64_t nPieces = 0;
    if (nSize >= 24) {
        std::memcpy(&nPieces, pData + 16, sizeof(nPieces));
    }
    if (nSize != 0 && (pData[0] & 1) != 0) {
        ++nPieces;
    }
    GP2PFileInfo info;
    if (!info.Decode(pData, nSize, nPieces, nullptr)) {
        return 0;
    }
    std::vector<uint8_t> expected(pData, pData + GP2PFileInfo::RecordSize(nPieces));
    for (uint64_t i = 0; i < nPieces; ++i) {
        uint8_t& c = expected[GP2PFileInfo::kMapOffset + i];
        c = c == '1' ? '1' : 0;
    }
    if (info.Encode() != expected) {
        std::abort();
    }
    return 0;
}
