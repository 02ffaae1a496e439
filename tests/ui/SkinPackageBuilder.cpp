/*
 * Turns entry lists into the package byte layout and writes it through zlib, either
 * gzip-compressed or as plain bytes. It also encodes RGBA pixel lists into PNG, BMP and JPEG files
 * with stb_image_write. The encoders share two helpers: RawRgba unpacks 0xRRGGBBAA words into R,
 * G, B, A bytes, and Append collects the writer's output chunks into a string.
 */
#include "SkinPackageBuilder.h"

#include <stb_image_write.h>
#include <zlib.h>

#include <stdexcept>

namespace uitest {

// Lowest byte first: 0x00000102 gives the bytes 02 01 00 00.
std::string Le32(std::uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

std::string PackageBytes(const std::vector<PackageEntry>& entries) {
    std::string bytes = Le32(static_cast<std::uint32_t>(entries.size()));
    for (const PackageEntry& entry : entries) {
        bytes += static_cast<char>(entry.flag);
        bytes += Le32(static_cast<std::uint32_t>(entry.name.size())) + entry.name;
        bytes += Le32(static_cast<std::uint32_t>(entry.data.size()));
        // A nonzero flag writes the data length but no data bytes, so such an entry's length field
        // may name any size.
        if (entry.flag == 0) {
            bytes += entry.data;
        }
    }
    return bytes;
}

void WritePackage(const std::filesystem::path& path, const std::string& bytes, bool compressed) {
    // In zlib's mode strings, "9" asks for the highest compression level and "T" for a transparent
    // write with no gzip wrapping.
    gzFile file = gzopen(path.c_str(), compressed ? "wb9" : "wbT");
    // A failed open, a short write or a failed close all throw, so a test never goes on to use a
    // package that was not fully written.
    if (file == nullptr ||
        gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())) !=
            static_cast<int>(bytes.size()) ||
        gzclose(file) != Z_OK) {
        throw std::runtime_error("cannot write package " + path.string());
    }
}

namespace {

std::vector<unsigned char> RawRgba(const std::vector<std::uint32_t>& rgba) {
    std::vector<unsigned char> raw;
    for (std::uint32_t pixel : rgba) {
        raw.push_back(static_cast<unsigned char>(pixel >> 24));
        raw.push_back(static_cast<unsigned char>(pixel >> 16));
        raw.push_back(static_cast<unsigned char>(pixel >> 8));
        raw.push_back(static_cast<unsigned char>(pixel));
    }
    return raw;
}

void Append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

} // namespace

std::string EncodePng(const std::vector<std::uint32_t>& rgba, int width, int height) {
    std::string file;
    // The row stride is width * 4 bytes, because each pixel becomes four bytes.
    stbi_write_png_to_func(Append, &file, width, height, 4, RawRgba(rgba).data(), width * 4);
    return file;
}

std::string EncodeBmp(const std::vector<std::uint32_t>& rgba, int width, int height) {
    std::string file;
    stbi_write_bmp_to_func(Append, &file, width, height, 4, RawRgba(rgba).data());
    return file;
}

std::string EncodeJpeg(const std::vector<std::uint32_t>& rgba, int width, int height) {
    std::string file;
    // Quality is set to 100, but JPEG is lossy, so decoded pixels may still differ from the input.
    stbi_write_jpg_to_func(Append, &file, width, height, 4, RawRgba(rgba).data(), 100);
    return file;
}

std::string TwoFrameGif() {
    const unsigned char bytes[] = {
        'G',  'I',  'F', '8', '9', 'a',  1, 0, 1, 0, 0x80, 0, 0, // screen 1×1, 2 colours
        0xFF, 0,    0,   0,   0,   0xFF,                         // red, blue
        0x21, 0xF9, 4,   0,   10,  0,    0, 0,                   // 10 hundredths
        0x2C, 0,    0,   0,   0,   1,    0, 1, 0, 0, 2,    2, 0x44, 0x01, 0, // pixel index 0
        0x21, 0xF9, 4,   0,   20,  0,    0, 0,                               // 20 hundredths
        0x2C, 0,    0,   0,   0,   1,    0, 1, 0, 0, 2,    2, 0x4C, 0x01, 0, // pixel index 1
        0x3B};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

} // namespace uitest
