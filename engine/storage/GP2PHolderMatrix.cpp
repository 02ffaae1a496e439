/*
 * Stores the matrix row-major, with m_nWords 64-bit words per row and one extra flag row of the
 * same width in m_Flags. Column inserts and erases shift bits across the word boundaries of every
 * row and the flag row, so that column c always sits at bit c%64 of word c/64. Queries AND a row
 * with the flag row and count or locate the set bits with popcount. Reset must come first, since
 * it sets the row count and the word width.
 */
#include "storage/GP2PHolderMatrix.h"

#include <algorithm>
#include <new>

namespace TZK::P2P {

namespace {

uint64_t LowMask(unsigned nBits) {
    // The low nBits bits set, e.g. 3 gives 0b111; zero is handled apart because shifting a 64-bit
    // value by 64 is undefined.
    return nBits == 0 ? 0 : (~uint64_t(0) >> (64 - nBits));
}

// The bit position of the nPosition-th (0-based) set bit of a word that has more set bits.
unsigned NthSetBit(uint64_t nBits, uint32_t nPosition) {
    // Each step clears the lowest set bit, e.g. 0b10110 with nPosition 1 becomes 0b10100, and the
    // count of trailing zeros then gives 2.
    for (uint32_t i = 0; i < nPosition; ++i) {
        nBits &= nBits - 1;
    }
    return unsigned(__builtin_ctzll(nBits));
}

} // namespace

void GP2PHolderMatrix::Reset(uint32_t nRows) {
    m_nRows = nRows;
    m_nColumns = 0;
    m_nWords = 1;
    m_Bits.assign(nRows, 0);
    m_Flags.assign(1, 0);
}

void GP2PHolderMatrix::InsertBit(uint64_t* pWords, size_t nWords, uint32_t nBit) {
    const size_t nWord = nBit / 64;
    // Walks down from the top word so each word reads its lower neighbour before that one changes;
    // the top bit of the last word falls out, which the spare column kept by InsertColumn leaves
    // at zero.
    for (size_t w = nWords - 1; w > nWord; --w) {
        pWords[w] = (pWords[w] << 1) | (pWords[w - 1] >> 63);
    }
    const uint64_t nLow = LowMask(nBit % 64);
    // Keeps the bits below nBit and moves the rest up one, leaving nBit clear, e.g. nBit 2 turns
    // 0b1101 into 0b11001.
    pWords[nWord] = (pWords[nWord] & nLow) | ((pWords[nWord] & ~nLow) << 1);
}

void GP2PHolderMatrix::EraseBit(uint64_t* pWords, size_t nWords, uint32_t nBit) {
    const size_t nWord = nBit / 64;
    const unsigned nShift = nBit % 64;
    const uint64_t nLow = LowMask(nShift);
    // A shift of 64 is undefined, so bit 63 has nothing above it to pull down.
    const uint64_t nHigh = nShift == 63 ? 0 : ((pWords[nWord] >> (nShift + 1)) << nShift);
    pWords[nWord] = (pWords[nWord] & nLow) | nHigh;
    // Each later word hands its lowest bit to the top of the word before it.
    for (size_t w = nWord; w + 1 < nWords; ++w) {
        pWords[w] |= (pWords[w + 1] & 1) << 63;
        pWords[w + 1] >>= 1;
    }
}

bool GP2PHolderMatrix::InsertColumn(uint32_t nColumn) {
    // Any position past the end appends.
    nColumn = std::min(nColumn, m_nColumns);
    // Widens the rows whenever the new column would take the last free bit, e.g. one word and 63
    // columns grows to two words before the 64th column goes in.
    if (m_nColumns + 1 >= m_nWords * 64) {
        const size_t nWords = m_nWords + 1;
        std::vector<uint64_t> bits;
        // On bad_alloc the matrix is left as it was: the new rows are local, and m_nWords moves
        // only after the copy.
        try {
            bits.assign(size_t(m_nRows) * nWords, 0);
            m_Flags.resize(nWords, 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Each old row goes to the start of its wider row, and the added word stays zero.
        for (uint32_t r = 0; r < m_nRows; ++r) {
            std::copy(Row(r), Row(r) + m_nWords, bits.begin() + std::ptrdiff_t(r * nWords));
        }
        m_Bits.swap(bits);
        m_nWords = nWords;
    }
    for (uint32_t r = 0; r < m_nRows; ++r) {
        InsertBit(Row(r), m_nWords, nColumn);
    }
    InsertBit(m_Flags.data(), m_nWords, nColumn);
    ++m_nColumns;
    return true;
}

void GP2PHolderMatrix::EraseColumn(uint32_t nColumn) {
    // The word width never shrinks on erase.
    if (nColumn >= m_nColumns) {
        return;
    }
    for (uint32_t r = 0; r < m_nRows; ++r) {
        EraseBit(Row(r), m_nWords, nColumn);
    }
    EraseBit(m_Flags.data(), m_nWords, nColumn);
    --m_nColumns;
}

bool GP2PHolderMatrix::AnyFlagged() const {
    return std::any_of(m_Flags.begin(), m_Flags.end(), [](uint64_t w) { return w != 0; });
}

bool GP2PHolderMatrix::AnyInRow(uint32_t nRow) const {
    const uint64_t* pRow = Row(nRow);
    return std::any_of(pRow, pRow + m_nWords, [](uint64_t w) { return w != 0; });
}

uint32_t GP2PHolderMatrix::CountFlagged(uint32_t nRow, uint32_t nLimit) const {
    const uint64_t* pRow = Row(nRow);
    uint32_t nCount = 0;
    // Stops once the limit is reached; the min trims the overshoot of the last word counted.
    for (size_t w = 0; w < m_nWords && nCount < nLimit; ++w) {
        nCount += uint32_t(__builtin_popcountll(pRow[w] & m_Flags[w]));
    }
    return std::min(nCount, nLimit);
}

// Subtracts each word's flagged count until the position falls inside a word, e.g. position 5 with
// 3 in word 0 becomes position 2 in word 1.
int64_t GP2PHolderMatrix::FindFlagged(uint32_t nRow, uint32_t nPosition) const {
    const uint64_t* pRow = Row(nRow);
    for (size_t w = 0; w < m_nWords; ++w) {
        const uint64_t nBits = pRow[w] & m_Flags[w];
        const auto nCount = uint32_t(__builtin_popcountll(nBits));
        if (nPosition < nCount) {
            return int64_t(w * 64 + NthSetBit(nBits, nPosition));
        }
        nPosition -= nCount;
    }
    return -1;
}

} // namespace TZK::P2P
