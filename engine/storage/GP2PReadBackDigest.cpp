/*
 * Follow and Restart drop the hashed length and stream when the generation changes or on request.
 * HashTogether feeds the stretches of several steps into their MD5 streams in rounds, each round
 * passing every unfinished step the same byte count to CORE::UpdateTogether.
 */
#include "storage/GP2PReadBackDigest.h"

#include <algorithm>

namespace TZK::P2P {

void GP2PReadBackDigest::Follow(uint64_t nGeneration) {
    if (nGeneration != m_nGeneration) {
        Restart();
        m_nGeneration = nGeneration;
    }
}

void GP2PReadBackDigest::Restart() {
    m_Stream.Reset();
    m_nLength = 0;
}

void HashTogether(GP2PDigestStep* pSteps, size_t nSteps) {
    std::vector<uint32_t> hashed(nSteps, 0);
    std::vector<CORE::TzkMd5Stream*> streams;
    std::vector<const uint8_t*> data;
    for (;;) {
        streams.clear();
        data.clear();
        // Each round takes the shortest remainder, e.g. lengths 100 and 300 give a round of 100
        // for both and then 200 for the second alone.
        uint32_t nShared = UINT32_MAX;
        for (size_t i = 0; i < nSteps; ++i) {
            const uint32_t nLeft = pSteps[i].GetLength() - hashed[i];
            if (nLeft > 0) {
                streams.push_back(&pSteps[i].GetStream());
                data.push_back(pSteps[i].GetData() + hashed[i]);
                nShared = std::min(nShared, nLeft);
            }
        }
        if (streams.empty()) {
            return;
        }
        CORE::UpdateTogether(streams.data(), data.data(), streams.size(), nShared);
        for (size_t i = 0; i < nSteps; ++i) {
            // Finished steps do not advance, so their counts stay at their lengths.
            if (pSteps[i].GetLength() > hashed[i]) {
                hashed[i] += nShared;
            }
        }
    }
}

} // namespace TZK::P2P
