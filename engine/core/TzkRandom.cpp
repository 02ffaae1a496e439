/*
 * Pseudo-random generator whose table is filled from a 32-bit shift register seeded from the
 * steady clock. Next XORs two table words that are kept 103 positions apart.
 */
#include "core/TzkRandom.h"

#include "platform/SteadyClock.h"

namespace TZK::CORE {

TzkRandom::TzkRandom() {
    Seed(uint32_t(platform::SteadyMicroseconds() / 1000));
}

uint32_t TzkRandom::SeedStep() {
    for (int i = 0; i < 32; ++i) {
        // Parity of bits 0, 1, 2, 3, 5 and 7 (mask 0xAF) of the previous state.
        const auto nParity = uint32_t(__builtin_parity(m_nSeedState & 0xAFu));
        const uint32_t nRotated = (m_nSeedState >> 1) | (m_nSeedState << 31);
        // Each step rotates the state right by one and puts the parity into bit 0, so 32 steps
        // replace every bit.
        m_nSeedState = (nRotated & ~1u) | nParity;
    }
    return m_nSeedState;
}

void TzkRandom::Seed(uint32_t nSeed) {
    m_nSeedState = nSeed;
    for (int i = kTableSize - 1; i >= 0; --i) {
        m_table[i] = SeedStep();
    }
    // Make the words 3 + 7k linearly independent, as R250 requires.
    for (int k = 0; k < 32; ++k) {
        uint32_t& nWord = m_table[3 + 7 * k];
        // Word 3 + 7k gets bit 31 - k set and every higher bit cleared: for k = 1, word 10 has bit
        // 31 cleared and bit 30 set.
        nWord = (nWord & (0xFFFFFFFFu >> k)) | (0x80000000u >> k);
    }
    m_nIndex = 0;
    m_nIndex2 = 103;
}

uint32_t TzkRandom::Next() {
    const uint32_t nResult = m_table[m_nIndex] ^ m_table[m_nIndex2];
    m_nIndex = (m_nIndex + 1) % kTableSize;
    m_nIndex2 = (m_nIndex2 + 1) % kTableSize;
    return nResult;
}

} // namespace TZK::CORE
