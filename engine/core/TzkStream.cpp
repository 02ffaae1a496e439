/*
 * Implements the cursor rules of the stream. Writes append at the data length and reads consume
 * from the read position. Each step compares the request against the space or data left, so the
 * read position cannot pass the data length and the data length cannot pass the capacity.
 */
#include "core/TzkStream.h"

#include <cstring>

namespace TZK::CORE {

// All nLength bytes count as data: the whole caller buffer is readable at once, and writes fail
// until ResetWrite or SetDataLength lowers the data length.
TzkStream::TzkStream(void* pBuffer, uint32_t nLength)
    : m_nDataLength(nLength), m_nCapacity(nLength), m_bOwnsBuffer(false),
      m_pBuffer(static_cast<uint8_t*>(pBuffer)) {}

TzkStream::~TzkStream() {
    Release();
}

void TzkStream::Release() {
    // A caller's buffer is only forgotten here, never freed.
    if (m_bOwnsBuffer) {
        delete[] m_pBuffer;
    }
    m_pBuffer = nullptr;
}

void TzkStream::Allocate(uint32_t nCapacity) {
    Release();
    // The trailing () zero-fills the new buffer. Both cursors restart because the old data is gone
    // with the old buffer.
    m_pBuffer = new uint8_t[nCapacity]();
    m_bOwnsBuffer = true;
    m_nCapacity = nCapacity;
    m_nReadPos = m_nDataLength = 0;
}

bool TzkStream::WriteRaw(const void* pBytes, uint32_t nBytes) {
    // The subtraction form cannot wrap. With capacity 100 and data length 90, a 20-byte write
    // fails because 20 > 10, and nothing is written.
    if (nBytes > m_nCapacity - m_nDataLength) {
        return false;
    }
    if (nBytes == 0) {
        return true;
    }
    if (pBytes == nullptr) {
        return false;
    }
    memcpy(m_pBuffer + m_nDataLength, pBytes, nBytes);
    m_nDataLength += nBytes;
    return true;
}

bool TzkStream::ReadRaw(void* pBytes, uint32_t nBytes) {
    // The same subtraction-form check as in WriteRaw, against the unread bytes. A null destination
    // is refused even for 0 bytes.
    if (nBytes > m_nDataLength - m_nReadPos || pBytes == nullptr) {
        return false;
    }
    if (nBytes != 0) {
        memcpy(pBytes, m_pBuffer + m_nReadPos, nBytes);
        m_nReadPos += nBytes;
    }
    return true;
}

bool TzkStream::SetDataLength(uint32_t nLength) {
    if (nLength > m_nCapacity) {
        return false;
    }
    m_nDataLength = nLength;
    if (m_nReadPos > m_nDataLength) {
        m_nReadPos = m_nDataLength;
    }
    return true;
}

} // namespace TZK::CORE
