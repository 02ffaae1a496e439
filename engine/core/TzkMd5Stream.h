#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace TZK::CORE {

class TzkMd5Stream;

// Feeds nLength bytes of pData[i] into pStreams[i] for every i, with the same result as calling
// Update on each in order. Up to four streams advance their whole 64-byte blocks together, one
// stream per lane of a 128-bit vector: MD5 is bound by the latency of its dependency chain, so
// three further streams cost little more than one. Null entries of pStreams are skipped; a null
// pData entry for a stream with nLength > 0 throws std::invalid_argument before any stream
// changes.
void UpdateTogether(TzkMd5Stream* const pStreams[], const uint8_t* const pData[], size_t nStreams,
                    size_t nLength);

// One MD5 digest (RFC 1321) in our own code, so that several can share vector lanes
// (UpdateTogether). One thread at a time per object.
class TzkMd5Stream {
public:
    static constexpr size_t kDigestBytes = 16;
    static constexpr size_t kBlockBytes = 64;
    // Streams that UpdateTogether advances in one go.
    static constexpr size_t kLanes = 4;

    TzkMd5Stream();

    void Reset();
    // Throws std::invalid_argument for null data with a non-zero length.
    void Update(const void* pData, size_t nLength);
    // Finishes the digest into 16 bytes; the object is ready for a new one afterwards.
    void Final(uint8_t digest[kDigestBytes]);
    // Finishes the digest as 32 lower-case hexadecimal digits.
    std::string FinalHex();
    // Bytes fed since the last Reset.
    uint64_t GetLength() const { return m_nLength; }

private:
    friend void UpdateTogether(TzkMd5Stream* const pStreams[], const uint8_t* const pData[],
                               size_t nStreams, size_t nLength);

    // At most four streams.
    static void UpdateInLanes(TzkMd5Stream* const pStreams[], const uint8_t* const pData[],
                              size_t nStreams, size_t nLength);
    size_t BufferedBytes() const { return static_cast<size_t>(m_nLength % kBlockBytes); }

    uint32_t m_state[4];
    uint8_t m_block[kBlockBytes]; // the partial block not yet hashed
    uint64_t m_nLength;
};

} // namespace TZK::CORE
