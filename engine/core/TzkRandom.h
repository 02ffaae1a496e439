#pragma once

#include <cstdint>

namespace TZK::CORE {

// The R250 generator: Next() is the XOR of two table words 103 apart.
class TzkRandom {
public:
    static constexpr int kTableSize = 250;

    // Seeded with the steady clock in milliseconds, as every selection of the engine does.
    TzkRandom();
    explicit TzkRandom(uint32_t nSeed) { Seed(nSeed); }

    void Seed(uint32_t nSeed);
    uint32_t Next();

private:
    uint32_t SeedStep();

    uint32_t m_table[kTableSize] = {};
    int m_nIndex = 0;
    int m_nIndex2 = 103;
    uint32_t m_nSeedState = 0;
};

} // namespace TZK::CORE
