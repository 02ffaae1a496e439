/*
 * Tests the byte stream's bounds and encoding. Writes past the capacity fail without changing the
 * length, and reads past the data fail and leave the target untouched. Integers go out
 * little-endian at their exact width, raw bytes with zeros round-trip, and the data length can't
 * be set above the capacity.
 */
#include "core/TzkStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using TZK::CORE::TzkStream;

TEST(Stream, WriteFitsExactlyThenFailsWithoutChange) {
    TzkStream stream;
    stream.Allocate(8);
    const uint32_t nValue = 0x11223344;
    const uint16_t nSmall = 0x5566;
    ASSERT_TRUE(stream.Write(&nValue, 4));
    ASSERT_TRUE(stream.Write(&nSmall, 2));
    ASSERT_TRUE(stream.Write(&nSmall, 2));
    EXPECT_EQ(stream.GetDataLength(), 8u);
    const uint8_t nByte = 1;
    // The 8-byte buffer is full, so a ninth byte is refused.
    EXPECT_FALSE(stream.Write(&nByte, 1));
    EXPECT_EQ(stream.GetDataLength(), 8u);
}

TEST(Stream, ZeroByteReadFromExhaustedStreamSucceedsOneByteFails) {
    uint8_t bytes[2] = {7, 9};
    TzkStream stream(bytes, sizeof(bytes));
    uint16_t nValue = 0;
    ASSERT_TRUE(stream.ReadValue(&nValue));
    // Bytes 7 and 9 read back little-endian as 0x0907.
    EXPECT_EQ(nValue, 0x0907);
    uint8_t nByte = 0xEE;
    EXPECT_TRUE(stream.Read(&nByte, 0));
    EXPECT_FALSE(stream.Read(&nByte, 1));
    EXPECT_EQ(nByte, 0xEE);
    EXPECT_EQ(stream.GetReadPos(), 2u);
    // ReadRaw with a null target fails even for zero bytes, unlike Read.
    EXPECT_FALSE(stream.ReadRaw(nullptr, 0));
}

TEST(Stream, IntegersAreLittleEndianWithTheirExactWidth) {
    TzkStream stream;
    stream.Allocate(16);
    stream.WriteValue(uint16_t(0x0401));
    stream.WriteValue(int32_t(-2));
    stream.WriteValue(uint64_t(0x0102030405060708ull));
    stream.WriteValue(uint8_t(0xAB));
    // 2 + 4 + 8 + 1 = 15 bytes, each value low byte first; -2 appears as FE FF FF FF.
    const std::vector<uint8_t> expected = {0x01, 0x04, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07,
                                           0x06, 0x05, 0x04, 0x03, 0x02, 0x01, 0xAB};
    ASSERT_EQ(stream.GetDataLength(), expected.size());
    EXPECT_EQ(std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + expected.size()),
              expected);
}

TEST(Stream, IdentifierWithZeroBytesComesBackByteForByte) {
    const uint8_t id[20] = {0, 1, 0, 0, 0xFF, 0, 3, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0x7F};
    uint8_t buffer[64] = {};
    TzkStream writer(buffer, sizeof(buffer));
    // ResetWrite makes writing start at the beginning of the supplied buffer.
    writer.ResetWrite();
    ASSERT_TRUE(writer.WriteBytes(id, sizeof(id)));
    const uint32_t nTail = 0xCAFEBABE;
    ASSERT_TRUE(writer.Write(&nTail, 4));

    TzkStream reader(buffer, writer.GetDataLength());
    uint8_t back[20] = {};
    uint32_t nBackTail = 0;
    ASSERT_TRUE(reader.ReadBytes(back, sizeof(back)));
    ASSERT_TRUE(reader.Read(&nBackTail, 4));
    EXPECT_EQ(memcmp(back, id, sizeof(id)), 0);
    EXPECT_EQ(nBackTail, nTail);
    EXPECT_EQ(reader.GetRemaining(), 0u);
}

TEST(Stream, DataLengthStaysWithinTheCapacity) {
    uint8_t buffer[4] = {};
    TzkStream stream(buffer, sizeof(buffer));
    uint16_t nValue;
    ASSERT_TRUE(stream.ReadValue(&nValue));
    EXPECT_FALSE(stream.SetDataLength(5));
    ASSERT_TRUE(stream.SetDataLength(1));
    // Shrinking the length to 1 pulls the read position back from 2 to 1.
    EXPECT_EQ(stream.GetReadPos(), 1u);
    EXPECT_EQ(stream.GetCapacity(), 4u);
}
