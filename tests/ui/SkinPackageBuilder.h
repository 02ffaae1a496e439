#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace uitest {

// Builds skin packages for tests: a 32-bit entry count, then per entry a flag byte, the name
// length, the name, the data length and the data (little-endian lengths).
struct PackageEntry {
    std::string name;
    std::string data;
    std::uint8_t flag = 0;
};

std::string PackageBytes(const std::vector<PackageEntry>& entries);
// Little-endian 32-bit value, for hand-made damaged packages.
std::string Le32(std::uint32_t value);
// Writes the bytes to `path`, gzip-compressed or plain.
void WritePackage(const std::filesystem::path& path, const std::string& bytes, bool compressed);

// Image files of straight RGBA pixels (0xRRGGBBAA, rows top-down).
std::string EncodePng(const std::vector<std::uint32_t>& rgba, int width, int height);
std::string EncodeBmp(const std::vector<std::uint32_t>& rgba, int width, int height);
std::string EncodeJpeg(const std::vector<std::uint32_t>& rgba, int width, int height);
// A GIF of 1×1 frames: red for 100 ms, then blue for 200 ms.
std::string TwoFrameGif();
// RGBA packed as 0xRRGGBBAA for readable fixtures.
constexpr std::uint32_t Rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return static_cast<std::uint32_t>(r) << 24 | static_cast<std::uint32_t>(g) << 16 |
           static_cast<std::uint32_t>(b) << 8 | a;
}

} // namespace uitest
