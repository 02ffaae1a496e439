#pragma once

#include "config/TzkFileId.h"
#include "core/TzkDigest.h"
#include "core/TzkStream.h"
#include "net/messages/TzkNetAddress.h"

#include <array>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace TZK {
namespace NETWORK {

// Every message lists its body fields once, in wire order, in a template `Fields(self, archive)`
// and runs that list through one of three archives: the writer, the reader and the sizer. So
// the encoder, the decoder and the body length cannot disagree about a layout.
//
// Integers are little-endian with exactly the width of the field's type; fixed-size fields are
// copied verbatim; a variable part is an explicit count or length field followed, possibly after
// other fields, by its items (`Count16`/`Size32`, then `Items`/`Bytes`).
//
// Writer and reader fail sticky: after the first field that does not fit, nothing more is
// written or read and Ok() stays false.

class TzkWireWriter {
public:
    explicit TzkWireWriter(TZK::CORE::TzkStream& stream) : m_stream(stream) {}
    bool Ok() const { return m_bOk; }

    template <typename T> void Int(const T& value) {
        static_assert(std::is_integral<T>::value, "integer fields only");
        uint8_t bytes[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i) {
            bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
        }
        Put(bytes, sizeof(T));
    }
    void Address(const TzkNetAddress& address) {
        // The address bytes travel in network order, which is their order in memory.
        Put(&address.m_nBinaryAddress, 4);
        Int(address.m_nPort);
    }
    void Key(const CPEER::TzkFileId& key) { Put(key.m_szId, CPEER::TzkFileId::kLength); }
    void PeerId(const TZK::CORE::TzkDigest& id) { Put(id.m_digest, TZK::CORE::TzkDigest::kBytes); }
    template <size_t N> void Raw(const std::array<char, N>& field) { Put(field.data(), N); }
    // The count (or byte length) of a variable part; fails when it does not fit the field.
    template <typename Vector> uint16_t Count16(const Vector& items) {
        return static_cast<uint16_t>(WriteCount<uint16_t>(items.size()));
    }
    template <typename Vector> uint32_t Size32(const Vector& items) {
        return static_cast<uint32_t>(WriteCount<uint32_t>(items.size()));
    }
    template <typename Vector>
    void Items(const Vector& items, uint64_t count, uint32_t recordSize) {
        if (items.size() != count) {
            m_bOk = false;
        }
    }
    void Bytes(const std::vector<uint8_t>& data, uint32_t length) {
        if (data.size() != length) {
            m_bOk = false;
        }
        Put(data.data(), length);
    }

private:
    template <typename Field> uint64_t WriteCount(size_t count) {
        if (count > std::numeric_limits<Field>::max()) {
            m_bOk = false;
            return 0;
        }
        Int(static_cast<Field>(count));
        return count;
    }
    void Put(const void* bytes, uint64_t length) {
        if (m_bOk && (length > std::numeric_limits<uint32_t>::max() ||
                      !m_stream.WriteRaw(bytes, static_cast<uint32_t>(length)))) {
            m_bOk = false;
        }
    }

    TZK::CORE::TzkStream& m_stream;
    bool m_bOk = true;
};

class TzkWireReader {
public:
    explicit TzkWireReader(TZK::CORE::TzkStream& stream) : m_stream(stream) {}
    bool Ok() const { return m_bOk; }
    uint32_t Remaining() const { return m_stream.GetRemaining(); }

    template <typename T> void Int(T& value) {
        static_assert(std::is_integral<T>::value, "integer fields only");
        uint8_t bytes[sizeof(T)] = {};
        Get(bytes, sizeof(T));
        uint64_t assembled = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            assembled |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        }
        value = static_cast<T>(assembled);
    }
    void Address(TzkNetAddress& address) {
        TzkNetAddress read;
        Get(&read.m_nBinaryAddress, 4);
        Int(read.m_nPort);
        if (m_bOk) {
            address = read;
        }
    }
    void Key(CPEER::TzkFileId& key) {
        char text[CPEER::TzkFileId::kLength + 1] = {};
        Get(text, CPEER::TzkFileId::kLength);
        key.Set(text);
    }
    void PeerId(TZK::CORE::TzkDigest& id) {
        uint8_t bytes[TZK::CORE::TzkDigest::kBytes] = {};
        Get(bytes, sizeof(bytes));
        id.Set(bytes);
    }
    template <size_t N> void Raw(std::array<char, N>& field) { Get(field.data(), N); }
    template <typename Vector> uint16_t Count16(const Vector&) {
        uint16_t count = 0;
        Int(count);
        return count;
    }
    template <typename Vector> uint32_t Size32(const Vector&) {
        uint32_t length = 0;
        Int(length);
        return length;
    }
    // Makes room for `count` records of `recordSize` bytes, but only once the bytes that are
    // left can hold them: a hostile count never drives an allocation.
    template <typename Vector> void Items(Vector& items, uint64_t count, uint32_t recordSize) {
        if (!m_bOk || count * recordSize > Remaining()) {
            m_bOk = false;
            items.clear();
            return;
        }
        items.assign(count, typename Vector::value_type());
    }
    void Bytes(std::vector<uint8_t>& data, uint32_t length) {
        if (!m_bOk || length > Remaining()) {
            m_bOk = false;
            data.clear();
            return;
        }
        data.resize(length);
        Get(data.data(), length);
    }

private:
    void Get(void* bytes, uint32_t length) {
        // An empty field may have no storage at all; the stream refuses a null destination.
        if (m_bOk && length != 0 && !m_stream.ReadRaw(bytes, length)) {
            m_bOk = false;
        }
    }

    TZK::CORE::TzkStream& m_stream;
    bool m_bOk = true;
};

// Counts the bytes the writer would produce.
class TzkWireSizer {
public:
    uint64_t Size() const { return m_nSize; }

    template <typename T> void Int(const T&) { m_nSize += sizeof(T); }
    void Address(const TzkNetAddress&) { m_nSize += 6; }
    void Key(const CPEER::TzkFileId&) { m_nSize += CPEER::TzkFileId::kLength; }
    void PeerId(const TZK::CORE::TzkDigest&) { m_nSize += TZK::CORE::TzkDigest::kBytes; }
    template <size_t N> void Raw(const std::array<char, N>&) { m_nSize += N; }
    template <typename Vector> uint16_t Count16(const Vector& items) {
        m_nSize += 2;
        return static_cast<uint16_t>(items.size());
    }
    template <typename Vector> uint32_t Size32(const Vector& items) {
        m_nSize += 4;
        return static_cast<uint32_t>(items.size());
    }
    template <typename Vector> void Items(const Vector&, uint64_t, uint32_t) {}
    void Bytes(const std::vector<uint8_t>& data, uint32_t) { m_nSize += data.size(); }

private:
    uint64_t m_nSize = 0;
};

} // namespace NETWORK
} // namespace TZK
