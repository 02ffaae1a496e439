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
    if (nSteps == 0) {
        return;
    }
    std::vector<CORE::TzkMd5Stream*> streams(nSteps);
    std::vector<const uint8_t*> data(nSteps);
    uint32_t nShared = UINT32_MAX;
    for (size_t i = 0; i < nSteps; ++i) {
        streams[i] = &pSteps[i].GetStream();
        data[i] = pSteps[i].GetData();
        nShared = std::min(nShared, pSteps[i].GetLength());
    }
    CORE::UpdateTogether(streams.data(), data.data(), nSteps, nShared);
    for (size_t i = 0; i < nSteps; ++i) {
        streams[i]->Update(data[i] + nShared, pSteps[i].GetLength() - nShared);
    }
}

} // namespace TZK::P2P
