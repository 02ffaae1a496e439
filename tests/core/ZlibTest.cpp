/*
 * Checks the Tzkzlib wrapper three ways. A buffer compressed and then uncompressed comes back
 * unchanged. Failing buffer calls throw std::runtime_error whose text names the call and the zlib
 * code. A file gzipped and gunzipped matches its source, while an empty, missing or truncated
 * input makes the file calls return false.
 */
#include "core/Tzkzlib.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

using TZK::CORE::Tzkzlib;
using namespace testsupport;

namespace {

// Runs the action and returns the what() text of any std::runtime_error it throws, or "no error"
// when it returns normally; other exception types pass through to the test.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(Zlib, BufferRoundTrip) {
    Tzkzlib zlib;
    // The random half hardly compresses, while the 20000 'z' bytes shrink to almost nothing, so
    // the packed size has to fall below the 40000 input bytes.
    const std::string input = RandomBytes(20000, 1) + std::string(20000, 'z');
    std::vector<char> packed(Tzkzlib::CompressBound(input.size()));
    // nPacked goes in as the buffer's capacity and comes back as the number of bytes written;
    // nUnpacked below is used the same way.
    size_t nPacked = packed.size();
    ASSERT_TRUE(zlib.Compress(packed.data(), &nPacked, input.data(), input.size()));
    EXPECT_LT(nPacked, input.size());

    std::vector<char> unpacked(input.size());
    size_t nUnpacked = unpacked.size();
    ASSERT_TRUE(zlib.Uncompress(unpacked.data(), &nUnpacked, packed.data(), nPacked));
    EXPECT_EQ(std::string(unpacked.data(), nUnpacked), input);
}

TEST(Zlib, FailuresThrowTheirText) {
    Tzkzlib zlib;
    const std::string input(1000, 'q');
    std::vector<char> packed(Tzkzlib::CompressBound(input.size()));
    size_t nPacked = packed.size();
    zlib.Compress(packed.data(), &nPacked, input.data(), input.size());

    std::vector<char> out(input.size());
    // Ten bytes cannot hold the 1000 bytes that the packed stream expands to.
    size_t nSmall = 10;
    EXPECT_EQ(ErrorOf([&] {
                  // Two bytes are too few even for the packed form of 1000 repeated bytes.
                  size_t nTiny = 2;
                  zlib.Compress(out.data(), &nTiny, input.data(), input.size());
              }),
              "Tzkzlib::compress: Z_BUF_ERROR");
    EXPECT_EQ(ErrorOf([&] { zlib.Uncompress(out.data(), &nSmall, packed.data(), nPacked); }),
              "Tzkzlib::uncompress: Z_BUF_ERROR");

    std::vector<char> corrupt = packed;
    corrupt[nPacked - 1] ^= 0x5A; // the stream's checksum
    size_t nOut = out.size();
    EXPECT_EQ(ErrorOf([&] { zlib.Uncompress(out.data(), &nOut, corrupt.data(), nPacked); }),
              "Tzkzlib::uncompress: Z_DATA_ERROR");
    nOut = out.size();
    // Eight plain text bytes are not a zlib stream, so this fails as bad data rather than as lack
    // of room.
    EXPECT_EQ(ErrorOf([&] { zlib.Uncompress(out.data(), &nOut, "not zlib", 8); }),
              "Tzkzlib::uncompress: Z_DATA_ERROR");
}

TEST(Zlib, GzipFilesRoundTripAndRejectDamage) {
    TempDir dir;
    Tzkzlib zlib;
    const std::string input = RandomBytes(200000, 2);
    WriteFile(dir / "plain", input);
    ASSERT_TRUE(zlib.GzipFile((dir / "plain").string(), (dir / "plain.gz").string()));
    ASSERT_TRUE(zlib.GunzipFile((dir / "plain.gz").string(), (dir / "back").string()));
    EXPECT_EQ(ReadFile(dir / "back"), input);

    // An empty or missing source makes GzipFile return false instead of throwing.
    EXPECT_FALSE(zlib.GzipFile("", (dir / "x.gz").string()));
    EXPECT_FALSE(zlib.GzipFile((dir / "absent").string(), (dir / "x.gz").string()));

    std::string damaged = ReadFile(dir / "plain.gz");
    // Keeping half of the gzip file leaves a valid start but loses the end of the stream, so
    // gunzipping has to fail.
    damaged.resize(damaged.size() / 2);
    WriteFile(dir / "cut.gz", damaged);
    EXPECT_FALSE(zlib.GunzipFile((dir / "cut.gz").string(), (dir / "cut").string()));
}
