#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace TZK::P2P {

// A set of piece indices in [0, N) that answers "the k-th element in index order" in
// logarithmic time (a Fenwick tree over membership flags), so that a selection can draw a random
// element without walking the set. Insert, Erase and Nth are O(log N); Contains and Size O(1).
class GP2PIndexSet {
public:
    GP2PIndexSet() = default;

    // Empty set over [0, nUniverse).
    void Reset(uint32_t nUniverse);
    // Every index of [0, N) that satisfies the predicate, built in O(N).
    template <typename Predicate> void Fill(Predicate&& contains) {
        const auto nUniverse = uint32_t(m_Members.size());
        std::vector<uint8_t> members(nUniverse, 0);
        for (uint32_t i = 0; i < nUniverse; ++i) {
            members[i] = contains(i) ? 1 : 0;
        }
        Build(std::move(members));
    }

    uint32_t GetUniverse() const { return uint32_t(m_Members.size()); }
    uint32_t Size() const { return m_nSize; }
    bool IsEmpty() const { return m_nSize == 0; }
    bool Contains(uint32_t nIndex) const {
        return nIndex < m_Members.size() && m_Members[nIndex] != 0;
    }
    // False when the index is out of range or already in (Insert) / not in (Erase) the set.
    bool Insert(uint32_t nIndex);
    bool Erase(uint32_t nIndex);
    // The element at position nPosition (0-based) in index order; nPosition < Size().
    uint32_t Nth(uint32_t nPosition) const;

private:
    void Build(std::vector<uint8_t> members);
    void Add(uint32_t nIndex, int32_t nDelta);

    std::vector<uint8_t> m_Members;
    std::vector<uint32_t> m_Tree; // 1-based Fenwick tree of the member counts
    uint32_t m_nSize = 0;
    uint32_t m_nTopStep = 0; // highest power of two not above N
};

} // namespace TZK::P2P
