/*
 * Saves the clipboard image as a BMP file. SaveClipboardBitmap asks the UI thread for PNG data,
 * falling back to BMP, and decodes what it gets with stb_image into 8-bit RGBA. BmpFile puts a
 * file header, a 40-byte info header and one plane entry before those pixels. EnsureParentFolder
 * creates the last folder of the path before the bytes are written.
 */
#include "ui/framework/ClipboardBitmap.h"

#include "ui/platform/Utf16.h"
#include "ui/resources/UiLog.h"

#include <stb_image.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace BrimbleUI {

namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
// One 4-byte entry per colour plane follows the header; a bitmap has one plane.
constexpr std::uint32_t kPlaneEntries = 4;

// Little-endian, low byte first. Put16(out, 0x0120) appends 0x20 and then 0x01.
void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

std::string BmpFile(const stbi_uc* rgba, int width, int height) {
    // 4-byte pixels keep every row a multiple of 4, so no row padding is needed. A 3×2 image gives
    // rowBytes 12, pixelBytes 24 and a file size of 58 + 24 = 82.
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(width) * 4;
    const std::uint32_t pixelBytes = rowBytes * static_cast<std::uint32_t>(height);
    // Pixels start after 14 + 40 + 4 = 58 bytes.
    const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize + kPlaneEntries;
    std::string out;
    out.reserve(offset + pixelBytes);
    out += "BM";
    // The file size field, followed by the reserved field and the pixel offset.
    Put32(out, offset + pixelBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, kInfoHeaderSize);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height)); // positive: rows bottom-up
    Put16(out, 1);                                  // planes
    Put16(out, 32);                                 // bits per pixel
    Put32(out, 0);                                  // BI_RGB
    // The image size field. The four fields after it are all zero.
    Put32(out, pixelBytes);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0); // the plane entry
    // Source rows are walked from last to first, because a positive height means the rows are
    // stored bottom-up.
    for (int y = height - 1; y >= 0; --y) {
        const stbi_uc* pixel = rgba + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x, pixel += 4) {
            // RGBA is reordered to BGRA, since BMP stores blue first.
            out += static_cast<char>(pixel[2]);
            out += static_cast<char>(pixel[1]);
            out += static_cast<char>(pixel[0]);
            out += static_cast<char>(pixel[3]);
        }
    }
    return out;
}

bool EnsureParentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    // No slash, or only a leading one as in "/a.bmp", leaves nothing to create.
    if (slash == std::string::npos || slash == 0) {
        return true;
    }
    const std::string folder = path.substr(0, slash);
    // Only one level is created. An existing entry (EEXIST) counts as success.
    return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

} // namespace

bool SaveClipboardBitmap(ws::UiThread& ui, const char16_t* path) {
    std::optional<std::vector<std::uint8_t>> data = ui.GetClipboardData("image/png");
    if (!data) {
        data = ui.GetClipboardData("image/bmp");
    }
    // stb_image takes the length as an int, so larger data is refused.
    if (!data || data->empty() || data->size() > static_cast<size_t>(INT_MAX)) {
        return false;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 4 forces four channels whatever the source holds. channels receives the source's
    // own count.
    stbi_uc* rgba = stbi_load_from_memory(data->data(), static_cast<int>(data->size()), &width,
                                          &height, &channels, 4);
    if (rgba == nullptr) {
        UiLog("the clipboard image cannot be decoded: %s", stbi_failure_reason());
        return false;
    }
    const std::string bmp = BmpFile(rgba, width, height);
    stbi_image_free(rgba);
    const std::string target = Utf16ToUtf8(path);
    if (!EnsureParentFolder(target)) {
        return false;
    }
    FILE* file = std::fopen(target.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bmp.data(), 1, bmp.size(), file) == bmp.size();
    // The file is closed on every path after it opens. A failed close also gives false.
    return std::fclose(file) == 0 && written;
}

} // namespace BrimbleUI
