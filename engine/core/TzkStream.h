#pragma once

#include "core/TzkObjectCount.h"

#include <cstdint>

namespace TZK::CORE {

// Fixed-capacity byte buffer with a read and a write cursor. Values are copied as their
// in-memory bytes (little-endian on every target we build for) with exactly the width given:
// no tags, no lengths, no alignment. Invariant: read position <= data length <= capacity; the
// buffer never grows, so a write that does not fit fails and changes nothing.
class TzkStream : public TZK::TzkObjectCountT<TzkStream> {
public:
    // Empty stream that owns whatever buffer Allocate gives it.
    TzkStream() = default;
    // Over a caller's buffer of nLength bytes, all readable; not owned.
    TzkStream(void* pBuffer, uint32_t nLength);
    ~TzkStream() override;
    TzkStream(const TzkStream&) = delete;
    TzkStream& operator=(const TzkStream&) = delete;

    // Replaces the buffer by an owned, zero-filled one of nCapacity bytes; both cursors 0.
    void Allocate(uint32_t nCapacity);

    bool Write(const char* pValue, uint32_t nBytes) { return WriteRaw(pValue, nBytes); }
    bool Write(const int8_t* pValue, uint32_t nBytes) { return WriteRaw(pValue, nBytes); }
    bool Write(const uint8_t* pValue, uint32_t nBytes) { return WriteRaw(pValue, nBytes); }
    bool Write(const int16_t* pValue, uint32_t nBytes) { return WriteRaw(pValue, nBytes); }
    bool Write(const uint16_t* pValue, uint32_t nBytes) { return WriteRaw(pValue, nBytes); }
    bool Write(const int32_t* pValue, uint32_t nBytes) { return WriteRaw(pValue, nBytes); }
    bool Write(const uint32_t* pValue, uint32_t nBytes) { return WriteRaw(pValue, nBytes); }
    bool Write(const int64_t* pValue, uint32_t nBytes) { return WriteRaw(pValue, nBytes); }
    bool Write(const uint64_t* pValue, uint32_t nBytes) { return WriteRaw(pValue, nBytes); }
    bool Write(const bool* pValue, uint32_t nBytes) { return WriteRaw(pValue, nBytes); }
    bool WriteBytes(const void* pBytes, uint32_t nBytes) { return WriteRaw(pBytes, nBytes); }
    bool WriteRaw(const void* pBytes, uint32_t nBytes);

    bool Read(char* pValue, uint32_t nBytes) { return ReadRaw(pValue, nBytes); }
    bool Read(int8_t* pValue, uint32_t nBytes) { return ReadRaw(pValue, nBytes); }
    bool Read(uint8_t* pValue, uint32_t nBytes) { return ReadRaw(pValue, nBytes); }
    bool Read(int16_t* pValue, uint32_t nBytes) { return ReadRaw(pValue, nBytes); }
    bool Read(uint16_t* pValue, uint32_t nBytes) { return ReadRaw(pValue, nBytes); }
    bool Read(int32_t* pValue, uint32_t nBytes) { return ReadRaw(pValue, nBytes); }
    bool Read(uint32_t* pValue, uint32_t nBytes) { return ReadRaw(pValue, nBytes); }
    bool Read(int64_t* pValue, uint32_t nBytes) { return ReadRaw(pValue, nBytes); }
    bool Read(uint64_t* pValue, uint32_t nBytes) { return ReadRaw(pValue, nBytes); }
    bool Read(bool* pValue, uint32_t nBytes) { return ReadRaw(pValue, nBytes); }
    bool ReadBytes(void* pBytes, uint32_t nBytes) { return ReadRaw(pBytes, nBytes); }
    // False when fewer than nBytes remain or the destination is null; reading 0 bytes succeeds.
    bool ReadRaw(void* pBytes, uint32_t nBytes);

    // Whole-value shorthands: WriteValue(uint16_t(0x0401)) stores 01 04.
    template <typename T> bool WriteValue(const T& value) { return WriteRaw(&value, sizeof(T)); }
    template <typename T> bool ReadValue(T* pValue) { return ReadRaw(pValue, sizeof(T)); }

    // Cursors. A message's serialisation calls ResetWrite (both cursors 0) before writing and
    // ResetRead before reading.
    uint32_t GetReadPos() const { return m_nReadPos; }
    uint32_t GetDataLength() const { return m_nDataLength; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    uint32_t GetRemaining() const { return m_nDataLength - m_nReadPos; }
    void ResetRead() { m_nReadPos = 0; }
    void ResetWrite() { m_nReadPos = m_nDataLength = 0; }
    // Declares the first nLength bytes valid (e.g. after filling the buffer directly); false
    // when nLength exceeds the capacity. The read position is kept within the data.
    bool SetDataLength(uint32_t nLength);

    uint8_t* GetBuffer() { return m_pBuffer; }
    const uint8_t* GetBuffer() const { return m_pBuffer; }

private:
    void Release();

    uint32_t m_nReadPos = 0;
    uint32_t m_nDataLength = 0;
    uint32_t m_nCapacity = 0;
    bool m_bOwnsBuffer = true;
    uint8_t* m_pBuffer = nullptr;
};

} // namespace TZK::CORE
