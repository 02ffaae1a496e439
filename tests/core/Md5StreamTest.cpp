/*
 * Tests the streaming MD5 against fixed vectors and against OpenSSL's one-shot digest, mainly
 * UpdateTogether, which advances several streams by the same byte count in one call. Streams first
 * get different partial blocks through Update, then shared chunk sizes, then a suffix. Each final
 * digest must match the reference for that stream's whole data. Argument checks cover null
 * streams, repeated streams and null data.
 */
#include "core/TzkMd5Stream.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <numeric>
#include <stdexcept>
#include <vector>

using namespace TZK::CORE;
using namespace testsupport;

namespace {

// Lower-case hex, high nibble first, the same form FinalHex returns.
std::string Hex(const unsigned char* pBytes, size_t nBytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < nBytes; ++i) {
        text += kDigits[pBytes[i] >> 4];
        text += kDigits[pBytes[i] & 0x0F];
    }
    return text;
}

// Reference digest from OpenSSL's EVP interface, in the same hex form as FinalHex.
std::string ReferenceMd5Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int nDigest = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &nDigest, EVP_md5(), nullptr), 1);
    return Hex(digest, nDigest);
}

// Pointer to a string's bytes at nOffset; callers keep the offset within the string.
const uint8_t* BytesAt(const std::string& data, size_t nOffset) {
    return reinterpret_cast<const uint8_t*>(data.data()) + nOffset;
}

// Each stream first takes prefixes[i] bytes through Update, so the streams enter UpdateTogether
// holding different partial blocks; then every chunk goes through one UpdateTogether call for all
// streams, then suffix bytes through Update again.
struct LaneCase {
    std::vector<size_t> prefixes; // one per stream
    std::vector<size_t> chunks;
    size_t nSuffix;
};

std::vector<LaneCase> LaneCases() {
    std::vector<LaneCase> cases;
    // Block and padding boundaries, and a long run, for every group shape up to two groups.
    for (size_t nStreams = 1; nStreams <= 6; ++nStreams) {
        // 55 and 56 sit on either side of the point where the length no longer fits the last
        // padded block, 63 to 65 straddle a block edge, and the last length is over a mebibyte.
        for (size_t nLength : {0, 1, 55, 56, 63, 64, 65, (1 << 20) + 17}) {
            cases.push_back({std::vector<size_t>(nStreams, 0), {nLength}, 0});
        }
    }
    // Prefixes of 1, 63, 30 and 0 leave each stream at a different point in its 64-byte block
    // before the shared 200 bytes.
    cases.push_back({{1, 63, 30, 0}, {200}, 0});
    // Chunks in a row, two of them whole blocks, then a 9-byte suffix through Update.
    cases.push_back({{0, 64, 128, 7}, {64, 64, 1}, 9});
    cases.push_back({{5, 60}, {3, 1, 127, 64, 1000, 59, 4096 + 3}, 63});
    cases.push_back({{5, 60, 17, 0, 33, 67}, {1, 127, 64, 1000, 3, 65536 + 5}, 1});
    // A zero-length chunk among the others must change nothing.
    cases.push_back({{63, 63, 63}, {1, 63, 65, 0, 129}, 0});
    cases.push_back({{2, 0, 62, 30, 1}, {62, 2, 190}, 200});
    return cases;
}

} // namespace

TEST(Md5Stream, Rfc1321VectorsFedWholeAndBytewise) {
    struct Case {
        std::string input;
        const char* hex;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    TzkMd5Stream stream;
    for (const auto& c : cases) {
        stream.Update(c.input.data(), c.input.size());
        // GetLength counts the bytes fed since the last reset.
        EXPECT_EQ(stream.GetLength(), c.input.size());
        EXPECT_EQ(stream.FinalHex(), c.hex) << c.input;
        // FinalHex resets the stream, so the byte-wise pass starts from empty.
        EXPECT_EQ(stream.GetLength(), 0u);

        for (char ch : c.input) {
            stream.Update(&ch, 1);
        }
        uint8_t digest[TzkMd5Stream::kDigestBytes];
        stream.Final(digest);
        EXPECT_EQ(Hex(digest, sizeof(digest)), c.hex) << c.input;
    }
    // Reset drops what was fed.
    stream.Update("xyz", 3);
    stream.Reset();
    stream.Update("abc", 3);
    EXPECT_EQ(stream.FinalHex(), cases[2].hex);
}

TEST(Md5Stream, StreamsAdvancedTogetherMatchOpenSsl) {
    // Seed for RandomBytes, bumped for each stream so all streams hash different data.
    unsigned nSeed = 1;
    for (const LaneCase& c : LaneCases()) {
        const size_t nStreams = c.prefixes.size();
        const size_t nTogether = std::accumulate(c.chunks.begin(), c.chunks.end(), size_t{0});
        std::vector<std::string> data;
        std::vector<TzkMd5Stream> streams(nStreams);
        std::vector<TzkMd5Stream*> pStreams;
        for (size_t i = 0; i < nStreams; ++i) {
            // Each stream's data is its prefix, then all shared chunks, then the suffix, in that
            // order.
            data.push_back(RandomBytes(c.prefixes[i] + nTogether + c.nSuffix, nSeed++));
            streams[i].Update(data[i].data(), c.prefixes[i]);
            pStreams.push_back(&streams[i]);
        }
        // offsets[i] is how far stream i has been fed; every chunk advances all streams equally.
        std::vector<size_t> offsets(c.prefixes);
        for (size_t nChunk : c.chunks) {
            std::vector<const uint8_t*> pData;
            for (size_t i = 0; i < nStreams; ++i) {
                pData.push_back(BytesAt(data[i], offsets[i]));
                offsets[i] += nChunk;
            }
            // One call feeds nChunk bytes to every stream, each from its own position.
            UpdateTogether(pStreams.data(), pData.data(), nStreams, nChunk);
        }
        for (size_t i = 0; i < nStreams; ++i) {
            streams[i].Update(BytesAt(data[i], offsets[i]), c.nSuffix);
            SCOPED_TRACE("case with " + std::to_string(nStreams) + " streams, " +
                         std::to_string(nTogether) + " bytes together, stream " +
                         std::to_string(i));
            EXPECT_EQ(streams[i].GetLength(), data[i].size());
            EXPECT_EQ(streams[i].FinalHex(), ReferenceMd5Hex(data[i]));
        }
    }
}

TEST(Md5Stream, UpdateTogetherSkipsNullStreamsFeedsRepeatedOnesInOrderAndRefusesNullData) {
    const std::string a = RandomBytes(300, 11);
    const std::string b = RandomBytes(300, 12);
    TzkMd5Stream first;
    TzkMd5Stream second;
    first.Update(a.data(), 10);

    // A repeated stream takes both slices one after the other, as with two Update calls.
    TzkMd5Stream* pStreams[] = {&first, nullptr, &second, &first};
    const uint8_t* pData[] = {BytesAt(a, 10), nullptr, BytesAt(b, 0), BytesAt(a, 155)};
    // first takes a[10..155) and then a[155..300), and second takes b[0..145). The null stream and
    // its null data are skipped.
    UpdateTogether(pStreams, pData, 4, 145);
    EXPECT_EQ(first.GetLength(), 300u);
    EXPECT_EQ(second.GetLength(), 145u);

    // Null data for a stream is refused before any stream moves.
    TzkMd5Stream* pRefused[] = {&second, &first};
    const uint8_t* pMissing[] = {BytesAt(b, 145), nullptr};
    // The second entry's null data throws, and second, listed first, has not moved, as the length
    // check below shows.
    EXPECT_THROW(UpdateTogether(pRefused, pMissing, 2, 155), std::invalid_argument);
    EXPECT_THROW(second.Update(nullptr, 1), std::invalid_argument);
    EXPECT_EQ(second.GetLength(), 145u);
    // A null stream array with a nonzero count also throws.
    EXPECT_THROW(UpdateTogether(nullptr, pMissing, 2, 155), std::invalid_argument);
    // Nothing to feed is no work, whatever the pointers.
    UpdateTogether(nullptr, nullptr, 0, 155);
    UpdateTogether(pRefused, pMissing, 2, 0);
    second.Update(nullptr, 0);

    // second finishes b with its last 155 bytes, so both digests cover their whole strings.
    second.Update(BytesAt(b, 145), 155);
    EXPECT_EQ(first.FinalHex(), ReferenceMd5Hex(a));
    EXPECT_EQ(second.FinalHex(), ReferenceMd5Hex(b));
}
