/*
 * Keeps a 0/1 byte per index and a 1-based Fenwick tree over them. Insert and Erase change one
 * byte and walk the tree upward with Add; Nth descends from m_nTopStep, so Build must have set
 * that step for the current universe.
 */
#include "storage/GP2PIndexSet.h"

#include <cstddef>

namespace TZK::P2P {

void GP2PIndexSet::Reset(uint32_t nUniverse) {
    Build(std::vector<uint8_t>(nUniverse, 0));
}

void GP2PIndexSet::Build(std::vector<uint8_t> members) {
    m_Members = std::move(members);
    const auto nUniverse = uint32_t(m_Members.size());
    // Slot 0 is unused because the tree is 1-based.
    m_Tree.assign(size_t(nUniverse) + 1, 0);
    m_nSize = 0;
    for (uint32_t i = 1; i <= nUniverse; ++i) {
        m_Tree[i] += m_Members[i - 1];
        m_nSize += m_Members[i - 1];
        // i & -i is the lowest set bit of i, e.g. 6 passes its total to 8; ascending order means
        // each node is complete before it is added to its parent, keeping Build O(N).
        const uint32_t nParent = i + (i & (0 - i));
        if (nParent <= nUniverse) {
            m_Tree[nParent] += m_Tree[i];
        }
    }
    // For example N = 10 gives 8.
    m_nTopStep = 1;
    while (m_nTopStep <= nUniverse / 2) {
        m_nTopStep <<= 1;
    }
}

void GP2PIndexSet::Add(uint32_t nIndex, int32_t nDelta) {
    const auto nUniverse = uint32_t(m_Members.size());
    // A delta of -1 goes through int64_t and wraps back into the uint32_t count.
    for (uint32_t i = nIndex + 1; i <= nUniverse; i += i & (0 - i)) {
        m_Tree[i] = uint32_t(int64_t(m_Tree[i]) + nDelta);
    }
}

bool GP2PIndexSet::Insert(uint32_t nIndex) {
    // Rejecting duplicates keeps every count at 0 or 1, which Nth relies on.
    if (nIndex >= m_Members.size() || m_Members[nIndex] != 0) {
        return false;
    }
    m_Members[nIndex] = 1;
    ++m_nSize;
    Add(nIndex, 1);
    return true;
}

bool GP2PIndexSet::Erase(uint32_t nIndex) {
    if (!Contains(nIndex)) {
        return false;
    }
    m_Members[nIndex] = 0;
    --m_nSize;
    Add(nIndex, -1);
    return true;
}

uint32_t GP2PIndexSet::Nth(uint32_t nPosition) const {
    // Descends the tree: the largest prefix holding at most nPosition elements ends right
    // before the wanted one.
    const auto nUniverse = uint32_t(m_Members.size());
    uint32_t nPrefix = 0;
    uint32_t nRemaining = nPosition + 1;
    // For example members {1, 3, 4} of 5 and position 1: the descent takes prefixes 2 and 3 and
    // returns 3.
    for (uint32_t nStep = m_nTopStep; nStep != 0; nStep >>= 1) {
        const uint32_t nNext = nPrefix + nStep;
        if (nNext <= nUniverse && m_Tree[nNext] < nRemaining) {
            nPrefix = nNext;
            nRemaining -= m_Tree[nNext];
        }
    }
    return nPrefix;
}

} // namespace TZK::P2P
