#pragma once

#include "core/TzkMd5Stream.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace TZK::P2P {

// How much of a file one digest step reads.
constexpr uint32_t kDigestStretch = 1 << 20;

// The MD5 of a data file's leading bytes, read back from the disk while later pieces are still
// downloading, so that the final check of a file whose pieces arrive in order has little left
// to read. The bytes come from the disk, not from the pieces as they arrived, so the digest still
// vouches for what the file holds. It belongs to one data generation of its file: when a stored
// piece goes missing again the generation moves on and the digest starts over.
//
// GP2PFile drives it; everything here is used under GetLock() only.
class GP2PReadBackDigest {
public:
    std::mutex& GetLock() { return m_Lock; }

    // Forgets the bytes taken so far unless they belong to nGeneration.
    void Follow(uint64_t nGeneration);
    // Starts over within the same generation.
    void Restart();
    uint64_t GetLength() const { return m_nLength; }
    void Advance(uint64_t nBytes) { m_nLength += nBytes; }
    CORE::TzkMd5Stream& GetStream() { return m_Stream; }

private:
    std::mutex m_Lock;
    CORE::TzkMd5Stream m_Stream;
    uint64_t m_nLength = 0; // file bytes [0, m_nLength) are in m_Stream
    uint64_t m_nGeneration = 0;
};

// How far a file's read-back digest could advance now.
struct GP2PReadBackBacklog {
    uint64_t m_nReady = 0;    // bytes on disk right after the digest, up to the bound asked for
    uint64_t m_nUnhashed = 0; // bytes of the file not in the digest yet
    // Nothing more will come to wait for: what is ready ends the file.
    bool EndsFile() const { return m_nReady > 0 && m_nReady == m_nUnhashed; }
};

// One stretch of a file's digest, read from the disk and waiting to be hashed. It holds the
// digest's lock from GP2PFile::BeginDigestStep to GP2PFile::EndDigestStep, and keeps its
// buffer for the next step.
class GP2PDigestStep {
public:
    const uint8_t* GetData() const { return m_Buffer.data(); }
    uint32_t GetLength() const { return m_nLength; }
    CORE::TzkMd5Stream& GetStream() { return m_pDigest->GetStream(); }
    // The last BeginDigestStep found bytes that should be on disk but could not read them.
    bool HasFailed() const { return m_bFailed; }

private:
    friend class GP2PFile;

    std::unique_lock<std::mutex> m_Lock;
    GP2PReadBackDigest* m_pDigest = nullptr;
    std::vector<uint8_t> m_Buffer;
    uint64_t m_nGeneration = 0;
    uint32_t m_nLength = 0;
    bool m_bFailed = false;
};

// Hashes the stretches of nSteps begun steps into their digests, side by side over the length
// they share, and then the longer ones side by side over what they share beyond it.
void HashTogether(GP2PDigestStep* pSteps, size_t nSteps);

} // namespace TZK::P2P
