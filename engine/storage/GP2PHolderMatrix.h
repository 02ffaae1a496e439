#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TZK::P2P {

// Which peers hold which pieces, transposed: one row of bits per piece with one column per peer
// in peer-table order, plus one row of column flags (the peers that can take another request).
// A selection answers "the k-th flagged holder of piece i in table order" from row i alone,
// P/64 words, without reading any peer's own data. Adding or removing a peer shifts one column
// in every row: O(N x P/64), paid when a peer's first map arrives or the peer leaves.
class GP2PHolderMatrix {
public:
    // nRows rows and no column.
    void Reset(uint32_t nRows);

    uint32_t GetRows() const { return m_nRows; }
    uint32_t GetColumns() const { return m_nColumns; }

    // A new empty, unflagged column at nColumn; the columns from nColumn on move one up.
    bool InsertColumn(uint32_t nColumn);
    void EraseColumn(uint32_t nColumn);

    bool Test(uint32_t nRow, uint32_t nColumn) const {
        return (Row(nRow)[nColumn / 64] >> (nColumn % 64)) & 1u;
    }
    void Assign(uint32_t nRow, uint32_t nColumn, bool bSet) { AssignBit(Row(nRow), nColumn, bSet); }

    void SetFlag(uint32_t nColumn, bool bSet) { AssignBit(m_Flags.data(), nColumn, bSet); }
    bool IsFlagged(uint32_t nColumn) const {
        return (m_Flags[nColumn / 64] >> (nColumn % 64)) & 1u;
    }
    bool AnyFlagged() const;
    bool AnyInRow(uint32_t nRow) const;

    // The number of flagged columns set in nRow, counting no further than nLimit.
    uint32_t CountFlagged(uint32_t nRow, uint32_t nLimit) const;
    // The column of the nPosition-th (0-based) flagged column set in nRow, or -1.
    int64_t FindFlagged(uint32_t nRow, uint32_t nPosition) const;
    // Calls fn(column) for every column set in nRow, in column order.
    template <typename Function> void ForEachInRow(uint32_t nRow, Function&& fn) const {
        const uint64_t* pRow = Row(nRow);
        for (size_t w = 0; w < m_nWords; ++w) {
            for (uint64_t nBits = pRow[w]; nBits != 0; nBits &= nBits - 1) {
                fn(uint32_t(w * 64 + unsigned(__builtin_ctzll(nBits))));
            }
        }
    }

private:
    static void AssignBit(uint64_t* pWords, uint32_t nBit, bool bSet) {
        const uint64_t nMask = uint64_t(1) << (nBit % 64);
        pWords[nBit / 64] = bSet ? (pWords[nBit / 64] | nMask) : (pWords[nBit / 64] & ~nMask);
    }
    static void InsertBit(uint64_t* pWords, size_t nWords, uint32_t nBit);
    static void EraseBit(uint64_t* pWords, size_t nWords, uint32_t nBit);

    uint64_t* Row(uint32_t nRow) { return m_Bits.data() + size_t(nRow) * m_nWords; }
    const uint64_t* Row(uint32_t nRow) const { return m_Bits.data() + size_t(nRow) * m_nWords; }

    uint32_t m_nRows = 0;
    uint32_t m_nColumns = 0;
    size_t m_nWords = 1; // per row; always room for one more column
    std::vector<uint64_t> m_Bits;
    std::vector<uint64_t> m_Flags;
};

} // namespace TZK::P2P
