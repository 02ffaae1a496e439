#include "core/TzkMd5Stream.h"

#include "core/TzkMD5.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace TZK::CORE {

namespace {

constexpr size_t kLanes = TzkMd5Stream::kLanes;
constexpr size_t kWordsPerBlock = 16;
constexpr uint32_t kInitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// One 32-bit word per lane. GCC and clang compile the arithmetic to SSE2 on x86-64 (NEON on
// ARM, plain words where there is no vector unit), so no build flag or run-time dispatch is needed.
typedef uint32_t LaneWords __attribute__((vector_size(kLanes * sizeof(uint32_t))));

// MD5 reads and writes its words little-endian on every machine; compilers turn the byte
// arithmetic into single loads and stores where the byte order allows.
uint32_t LoadLittleEndian(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void StoreLittleEndian(uint32_t nValue, uint8_t* p) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(nValue >> (8 * i));
    }
}

template <typename W> W RotateLeft(W x, int nBits) {
    return (x << nBits) | (x >> (32 - nBits));
}

// The auxiliary functions of the four rounds. b is the word the previous step has just produced,
// so each is written to take b as late as possible: the chain through b bounds the speed.
struct RoundF {
    template <typename W> W operator()(W b, W c, W d) const { return d ^ (b & (c ^ d)); }
};

// (b & d) | (c & ~d): the two halves share no bit, so their sum is the same, and the half without
// b joins the sum before b is known.
struct RoundG {
    template <typename W> W operator()(W b, W c, W d) const { return (c & ~d) + (b & d); }
};

struct RoundH {
    template <typename W> W operator()(W b, W c, W d) const { return b ^ (c ^ d); }
};

struct RoundI {
    template <typename W> W operator()(W b, W c, W d) const { return c ^ (b | ~d); }
};

template <typename Round, typename W>
void Step(W& a, W b, W c, W d, W x, uint32_t nConstant, int nBits) {
    a = b + RotateLeft<W>(a + x + nConstant + Round()(b, c, d), nBits);
}

// One 64-byte block into the state; W is a single word or one word per lane.
template <typename W> void HashBlock(W state[4], const W x[kWordsPerBlock]) {
    W a = state[0];
    W b = state[1];
    W c = state[2];
    W d = state[3];

    Step<RoundF>(a, b, c, d, x[0], 0xd76aa478, 7);
    Step<RoundF>(d, a, b, c, x[1], 0xe8c7b756, 12);
    Step<RoundF>(c, d, a, b, x[2], 0x242070db, 17);
    Step<RoundF>(b, c, d, a, x[3], 0xc1bdceee, 22);
    Step<RoundF>(a, b, c, d, x[4], 0xf57c0faf, 7);
    Step<RoundF>(d, a, b, c, x[5], 0x4787c62a, 12);
    Step<RoundF>(c, d, a, b, x[6], 0xa8304613, 17);
    Step<RoundF>(b, c, d, a, x[7], 0xfd469501, 22);
    Step<RoundF>(a, b, c, d, x[8], 0x698098d8, 7);
    Step<RoundF>(d, a, b, c, x[9], 0x8b44f7af, 12);
    Step<RoundF>(c, d, a, b, x[10], 0xffff5bb1, 17);
    Step<RoundF>(b, c, d, a, x[11], 0x895cd7be, 22);
    Step<RoundF>(a, b, c, d, x[12], 0x6b901122, 7);
    Step<RoundF>(d, a, b, c, x[13], 0xfd987193, 12);
    Step<RoundF>(c, d, a, b, x[14], 0xa679438e, 17);
    Step<RoundF>(b, c, d, a, x[15], 0x49b40821, 22);

    Step<RoundG>(a, b, c, d, x[1], 0xf61e2562, 5);
    Step<RoundG>(d, a, b, c, x[6], 0xc040b340, 9);
    Step<RoundG>(c, d, a, b, x[11], 0x265e5a51, 14);
    Step<RoundG>(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    Step<RoundG>(a, b, c, d, x[5], 0xd62f105d, 5);
    Step<RoundG>(d, a, b, c, x[10], 0x02441453, 9);
    Step<RoundG>(c, d, a, b, x[15], 0xd8a1e681, 14);
    Step<RoundG>(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    Step<RoundG>(a, b, c, d, x[9], 0x21e1cde6, 5);
    Step<RoundG>(d, a, b, c, x[14], 0xc33707d6, 9);
    Step<RoundG>(c, d, a, b, x[3], 0xf4d50d87, 14);
    Step<RoundG>(b, c, d, a, x[8], 0x455a14ed, 20);
    Step<RoundG>(a, b, c, d, x[13], 0xa9e3e905, 5);
    Step<RoundG>(d, a, b, c, x[2], 0xfcefa3f8, 9);
    Step<RoundG>(c, d, a, b, x[7], 0x676f02d9, 14);
    Step<RoundG>(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    Step<RoundH>(a, b, c, d, x[5], 0xfffa3942, 4);
    Step<RoundH>(d, a, b, c, x[8], 0x8771f681, 11);
    Step<RoundH>(c, d, a, b, x[11], 0x6d9d6122, 16);
    Step<RoundH>(b, c, d, a, x[14], 0xfde5380c, 23);
    Step<RoundH>(a, b, c, d, x[1], 0xa4beea44, 4);
    Step<RoundH>(d, a, b, c, x[4], 0x4bdecfa9, 11);
    Step<RoundH>(c, d, a, b, x[7], 0xf6bb4b60, 16);
    Step<RoundH>(b, c, d, a, x[10], 0xbebfbc70, 23);
    Step<RoundH>(a, b, c, d, x[13], 0x289b7ec6, 4);
    Step<RoundH>(d, a, b, c, x[0], 0xeaa127fa, 11);
    Step<RoundH>(c, d, a, b, x[3], 0xd4ef3085, 16);
    Step<RoundH>(b, c, d, a, x[6], 0x04881d05, 23);
    Step<RoundH>(a, b, c, d, x[9], 0xd9d4d039, 4);
    Step<RoundH>(d, a, b, c, x[12], 0xe6db99e5, 11);
    Step<RoundH>(c, d, a, b, x[15], 0x1fa27cf8, 16);
    Step<RoundH>(b, c, d, a, x[2], 0xc4ac5665, 23);

    Step<RoundI>(a, b, c, d, x[0], 0xf4292244, 6);
    Step<RoundI>(d, a, b, c, x[7], 0x432aff97, 10);
    Step<RoundI>(c, d, a, b, x[14], 0xab9423a7, 15);
    Step<RoundI>(b, c, d, a, x[5], 0xfc93a039, 21);
    Step<RoundI>(a, b, c, d, x[12], 0x655b59c3, 6);
    Step<RoundI>(d, a, b, c, x[3], 0x8f0ccc92, 10);
    Step<RoundI>(c, d, a, b, x[10], 0xffeff47d, 15);
    Step<RoundI>(b, c, d, a, x[1], 0x85845dd1, 21);
    Step<RoundI>(a, b, c, d, x[8], 0x6fa87e4f, 6);
    Step<RoundI>(d, a, b, c, x[15], 0xfe2ce6e0, 10);
    Step<RoundI>(c, d, a, b, x[6], 0xa3014314, 15);
    Step<RoundI>(b, c, d, a, x[13], 0x4e0811a1, 21);
    Step<RoundI>(a, b, c, d, x[4], 0xf7537e82, 6);
    Step<RoundI>(d, a, b, c, x[11], 0xbd3af235, 10);
    Step<RoundI>(c, d, a, b, x[2], 0x2ad7d2bb, 15);
    Step<RoundI>(b, c, d, a, x[9], 0xeb86d391, 21);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void HashBlocks(uint32_t state[4], const uint8_t* pData, size_t nBlocks) {
    for (size_t n = 0; n < nBlocks; ++n, pData += TzkMd5Stream::kBlockBytes) {
        uint32_t x[kWordsPerBlock];
        for (size_t i = 0; i < kWordsPerBlock; ++i) {
            x[i] = LoadLittleEndian(pData + 4 * i);
        }
        HashBlock(state, x);
    }
}

// nBlocks consecutive blocks of each lane's data into that lane's state.
void HashBlocksInLanes(uint32_t* const pStates[kLanes], const uint8_t* const pData[kLanes],
                       size_t nBlocks) {
    LaneWords state[4];
    for (size_t w = 0; w < 4; ++w) {
        state[w] = LaneWords{pStates[0][w], pStates[1][w], pStates[2][w], pStates[3][w]};
    }
    for (size_t nOffset = 0; nOffset < nBlocks * TzkMd5Stream::kBlockBytes;
         nOffset += TzkMd5Stream::kBlockBytes) {
        LaneWords x[kWordsPerBlock];
        for (size_t i = 0; i < kWordsPerBlock; ++i) {
            const size_t nAt = nOffset + 4 * i;
            x[i] = LaneWords{LoadLittleEndian(pData[0] + nAt), LoadLittleEndian(pData[1] + nAt),
                             LoadLittleEndian(pData[2] + nAt), LoadLittleEndian(pData[3] + nAt)};
        }
        HashBlock(state, x);
    }
    for (size_t w = 0; w < 4; ++w) {
        for (size_t lane = 0; lane < kLanes; ++lane) {
            pStates[lane][w] = state[w][lane];
        }
    }
}

bool AnyTwiceIn(TzkMd5Stream* const pStreams[], size_t nStreams) {
    for (size_t i = 0; i < nStreams; ++i) {
        if (std::find(pStreams + i + 1, pStreams + nStreams, pStreams[i]) != pStreams + nStreams) {
            return true;
        }
    }
    return false;
}

} // namespace

TzkMd5Stream::TzkMd5Stream() {
    Reset();
}

void TzkMd5Stream::Reset() {
    std::copy(std::begin(kInitialState), std::end(kInitialState), m_state);
    m_nLength = 0;
}

void TzkMd5Stream::Update(const void* pData, size_t nLength) {
    if (nLength == 0) {
        return;
    }
    if (pData == nullptr) {
        throw std::invalid_argument("TzkMd5Stream::Update: null data of non-zero length");
    }
    auto pBytes = static_cast<const uint8_t*>(pData);
    const size_t nBuffered = BufferedBytes();
    m_nLength += nLength;
    if (nBuffered > 0) {
        const size_t nFill = std::min(nLength, kBlockBytes - nBuffered);
        std::memcpy(m_block + nBuffered, pBytes, nFill);
        if (nBuffered + nFill < kBlockBytes) {
            return;
        }
        HashBlocks(m_state, m_block, 1);
        pBytes += nFill;
        nLength -= nFill;
    }
    const size_t nBlocks = nLength / kBlockBytes;
    HashBlocks(m_state, pBytes, nBlocks);
    std::memcpy(m_block, pBytes + nBlocks * kBlockBytes, nLength % kBlockBytes);
}

void TzkMd5Stream::Final(uint8_t digest[kDigestBytes]) {
    // 0x80, zeros up to 56 bytes into a block, then the length in bits (modulo 2^64).
    static constexpr uint8_t kPadding[kBlockBytes] = {0x80};
    const uint64_t nBits = m_nLength * 8;
    const size_t nBuffered = BufferedBytes();
    Update(kPadding, (nBuffered < 56 ? 56 : 56 + kBlockBytes) - nBuffered);
    uint8_t length[8];
    for (size_t i = 0; i < sizeof(length); ++i) {
        length[i] = static_cast<uint8_t>(nBits >> (8 * i));
    }
    Update(length, sizeof(length));
    for (size_t w = 0; w < 4; ++w) {
        StoreLittleEndian(m_state[w], digest + 4 * w);
    }
    Reset();
}

std::string TzkMd5Stream::FinalHex() {
    uint8_t digest[kDigestBytes];
    Final(digest);
    return Md5Text(digest);
}

void TzkMd5Stream::UpdateInLanes(TzkMd5Stream* const pStreams[], const uint8_t* const pData[],
                                 size_t nStreams, size_t nLength) {
    // The same stream twice would be advanced from one state by both: fed in order instead.
    if (nStreams == 1 || AnyTwiceIn(pStreams, nStreams)) {
        for (size_t i = 0; i < nStreams; ++i) {
            pStreams[i]->Update(pData[i], nLength);
        }
        return;
    }
    // Each stream first completes the block it holds, so that the lanes start on whole blocks.
    const uint8_t* pNext[kLanes] = {};
    size_t nLeft[kLanes] = {};
    size_t nBlocks = std::numeric_limits<size_t>::max();
    for (size_t i = 0; i < nStreams; ++i) {
        const size_t nBuffered = pStreams[i]->BufferedBytes();
        const size_t nFill = nBuffered == 0 ? 0 : std::min(nLength, kBlockBytes - nBuffered);
        pStreams[i]->Update(pData[i], nFill);
        pNext[i] = pData[i] + nFill;
        nLeft[i] = nLength - nFill;
        nBlocks = std::min(nBlocks, nLeft[i] / kBlockBytes);
    }
    if (nBlocks > 0) {
        // Lanes without a stream repeat the first stream's data into a state nobody reads.
        uint32_t unused[4] = {};
        uint32_t* pStates[kLanes];
        const uint8_t* pLaneData[kLanes];
        for (size_t lane = 0; lane < kLanes; ++lane) {
            pStates[lane] = lane < nStreams ? pStreams[lane]->m_state : unused;
            pLaneData[lane] = lane < nStreams ? pNext[lane] : pNext[0];
        }
        HashBlocksInLanes(pStates, pLaneData, nBlocks);
        for (size_t i = 0; i < nStreams; ++i) {
            pStreams[i]->m_nLength += nBlocks * kBlockBytes;
            pNext[i] += nBlocks * kBlockBytes;
            nLeft[i] -= nBlocks * kBlockBytes;
        }
    }
    // What the shortest stream could not fill: at most one more block and the tail.
    for (size_t i = 0; i < nStreams; ++i) {
        pStreams[i]->Update(pNext[i], nLeft[i]);
    }
}

void UpdateTogether(TzkMd5Stream* const pStreams[], const uint8_t* const pData[], size_t nStreams,
                    size_t nLength) {
    if (nStreams == 0 || nLength == 0) {
        return;
    }
    if (pStreams == nullptr || pData == nullptr) {
        throw std::invalid_argument("UpdateTogether: null stream or data list");
    }
    for (size_t i = 0; i < nStreams; ++i) {
        if (pStreams[i] != nullptr && pData[i] == nullptr) {
            throw std::invalid_argument("UpdateTogether: null data for stream " +
                                        std::to_string(i));
        }
    }
    TzkMd5Stream* group[kLanes];
    const uint8_t* groupData[kLanes];
    size_t nGroup = 0;
    for (size_t i = 0; i < nStreams; ++i) {
        if (pStreams[i] == nullptr) {
            continue;
        }
        group[nGroup] = pStreams[i];
        groupData[nGroup] = pData[i];
        if (++nGroup == kLanes) {
            TzkMd5Stream::UpdateInLanes(group, groupData, nGroup, nLength);
            nGroup = 0;
        }
    }
    if (nGroup > 0) {
        TzkMd5Stream::UpdateInLanes(group, groupData, nGroup, nLength);
    }
}

} // namespace TZK::CORE
