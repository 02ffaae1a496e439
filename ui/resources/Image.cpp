/*
 * Decodes skin image files with stb_image into one cairo surface per frame and paints them for the
 * IImage drawing calls. Decode keeps the raw bytes, picks the GIF path by its signature, and fills
 * m_frames together with the size. Every drawing call goes through CurrentSurface, which returns
 * the selected frame or a grey copy made on first use, and then through PaintScaled. Instances are
 * reference counted and, unless detached, remove their own cache entry from the resource manager
 * when the last reference goes. Saving turns the current frame back into straight RGBA, except for
 * GIFs, which are written from the kept bytes.
 */
#include "ui/resources/Image.h"

#include "ui/platform/Utf16.h"
#include "ui/resources/ImageSurface.h"
#include "ui/resources/ResMgr.h"
#include "ui/resources/UiLog.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace BrimbleUI {

namespace {

// Skin images are small; a header that claims more is damaged or hostile.
constexpr long long kMaxPixels = 16LL * 1024 * 1024;
constexpr int kJpegQuality = 90;
// Used by DrawRotated to turn degrees into radians.
constexpr double kPi = 3.14159265358979323846;

// Lower-cases ASCII letters only and passes every other byte through unchanged, so "ICON.PNG"
// becomes "icon.png".
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    return text;
}

// The extension of the last path component, lower-cased, with its dot; empty without one.
std::string ExtensionOf(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // A dot before the last separator belongs to a directory, so "skin.d/icon" has no extension,
    // while "a/Logo.PNG" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return {};
    }
    return Lower(name.substr(dot));
}

// An empty suffix always matches.
bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Succeeds only when every byte was written and fclose also succeeds, because buffered data is
// only flushed when the file is closed.
bool WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

} // namespace

CImage::CImage(CResMgr* resMgr, std::u16string name, std::optional<MarginInfo> stretchMargins)
    : m_resMgr(resMgr), m_name(std::move(name)), m_stretch(stretchMargins) {}

// Frees every frame, including frames kept from a decode that failed partway, together with any
// grey copy made for it.
CImage::~CImage() {
    for (Frame& frame : m_frames) {
        cairo_surface_destroy(frame.surface);
        if (frame.grey != nullptr) {
            cairo_surface_destroy(frame.grey);
        }
    }
}

// Only the header is read first, so broken or oversized files are refused before any pixel buffer
// is allocated.
bool CImage::Decode(std::vector<char> bytes) {
    m_bytes = std::move(bytes);
    const std::string name = Utf16ToUtf8(m_name);
    int width = 0;
    int height = 0;
    int channels = 0;
    // stb takes the length as an int, so a larger buffer is refused before the cast.
    if (m_bytes.size() > static_cast<size_t>(INT_MAX) ||
        stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(m_bytes.data()),
                              static_cast<int>(m_bytes.size()), &width, &height, &channels) == 0) {
        UiLog("image \"%s\" cannot be decoded: %s", name.c_str(), stbi_failure_reason());
        return false;
    }
    // The product is taken in long long so that large dimensions cannot overflow int; 4096x4096,
    // which is exactly kMaxPixels, passes, while 4097x4096 does not.
    if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) {
        UiLog("image \"%s\" has an unusable size %dx%d", name.c_str(), width, height);
        return false;
    }
    // Every GIF, animated or not, takes the frame path, chosen by its "GIF8" signature.
    const bool animated = m_bytes.size() >= 4 && std::memcmp(m_bytes.data(), "GIF8", 4) == 0;
    if (!(animated ? DecodeFrames(m_bytes) : DecodeStill(m_bytes))) {
        UiLog("image \"%s\" cannot be decoded: %s", name.c_str(), stbi_failure_reason());
        return false;
    }
    return true;
}

bool CImage::DecodeStill(const std::vector<char>& bytes) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // Requesting 4 channels makes the buffer RGBA whatever the file holds; channels only reports
    // the file's own count. The surface keeps its own copy of the pixels, which is why the stb
    // buffer can be freed straight after.
    stbi_uc* rgba =
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                              static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (rgba == nullptr) {
        return false;
    }
    cairo_surface_t* surface = SurfaceFromRgba(rgba, width, height);
    stbi_image_free(rgba);
    if (surface == nullptr) {
        return false;
    }
    m_frames.push_back(Frame{surface, nullptr, 0});
    m_width = width;
    m_height = height;
    return true;
}

bool CImage::DecodeFrames(const std::vector<char>& bytes) {
    int* delays = nullptr;
    int width = 0;
    int height = 0;
    int count = 0;
    int channels = 0;
    // stb returns all frames back to back, each width * height * 4 bytes, plus a separately
    // allocated array of delays; both are freed on every path.
    stbi_uc* frames = stbi_load_gif_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &delays, &width,
                                                &height, &count, &channels, 4);
    if (frames == nullptr) {
        std::free(delays);
        return false;
    }
    const size_t frameBytes = static_cast<size_t>(width) * height * 4;
    bool complete = count > 0;
    // The loop stops at the first frame whose surface cannot be made. Frames pushed before that
    // stay for the destructor, the size is reset to 0 and false is returned.
    for (int index = 0; index < count && complete; ++index) {
        cairo_surface_t* surface = SurfaceFromRgba(frames + frameBytes * index, width, height);
        complete = surface != nullptr;
        if (complete) {
            // Delays are only kept for animations; a still GIF reports none.
            const int delay = count > 1 && delays != nullptr ? delays[index] : 0;
            m_frames.push_back(Frame{surface, nullptr, delay});
        }
    }
    stbi_image_free(frames);
    std::free(delays);
    m_width = complete ? width : 0;
    m_height = complete ? height : 0;
    return complete;
}

// The grey copy is made on the first request and cached in its frame. If GreySurface fails, the
// copy stays null, this call returns null, and the next call tries again.
cairo_surface_t* CImage::CurrentSurface(bool grey) {
    if (m_frames.empty()) {
        return nullptr;
    }
    Frame& frame = m_frames[m_current];
    if (!grey) {
        return frame.surface;
    }
    if (frame.grey == nullptr) {
        frame.grey = GreySurface(frame.surface);
    }
    return frame.grey;
}

// Returns 1 after painting and 0 when the context, the destination or the surface is missing; a
// null src paints the whole image.
int CImage::Draw(HDC dc, const RECT* dst, const RECT* src, int grey) {
    cairo_surface_t* surface = CurrentSurface(grey != 0);
    if (dc == nullptr || dst == nullptr || surface == nullptr) {
        return 0;
    }
    PaintScaled(dc, surface, src != nullptr ? *src : WholeImage(), *dst);
    return 1;
}

int CImage::DrawInRect(HDC dc, const RECT* dst, int grey, int stretch) {
    cairo_surface_t* surface = CurrentSurface(grey != 0);
    if (dc == nullptr || dst == nullptr || surface == nullptr) {
        return 0;
    }
    // An image loaded with margins always draws as a nine-grid, whatever stretch says; grey still
    // chooses which surface is used.
    if (m_stretch) {
        DrawNineGrid(dc, surface, *dst);
    } else if (grey != 0 || stretch != 0) {
        PaintScaled(dc, surface, WholeImage(), *dst);
    } else {
        // Natural size at the top-left, shrunk to fit a smaller box.
        const RECT box{dst->left, dst->top, dst->left + std::min(dst->right - dst->left, m_width),
                       dst->top + std::min(dst->bottom - dst->top, m_height)};
        // Example: a 40x30 image in the box (10,10,110,30) gets (10,10,50,30), so it keeps its
        // full width while its 30 rows are squeezed into 20.
        PaintScaled(dc, surface, WholeImage(), box);
    }
    return 1;
}

// Cuts the source at the margins into 3x3 pieces and maps each piece onto the matching piece of
// dst. Corners keep their size, edges stretch one way and the centre stretches both ways. For a
// 30x30 image with 10-pixel margins drawn into (0,0,100,50), srcX is {0,10,20,30} and dstX is
// {0,10,90,100}, so the middle column grows from 10 to 80 pixels.
void CImage::DrawNineGrid(HDC dc, cairo_surface_t* surface, const RECT& dst) {
    const MarginInfo& m = *m_stretch;
    const int srcX[4] = {0, m.left, m_width - m.right, m_width};
    const int srcY[4] = {0, m.top, m_height - m.bottom, m_height};
    const int dstX[4] = {dst.left, dst.left + m.left, dst.right - m.right, dst.right};
    const int dstY[4] = {dst.top, dst.top + m.top, dst.bottom - m.bottom, dst.bottom};
    // Row by row, left to right; pieces without source (or destination) area are skipped.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const RECT from{srcX[column], srcY[row], srcX[column + 1], srcY[row + 1]};
            const RECT to{dstX[column], dstY[row], dstX[column + 1], dstY[row + 1]};
            PaintScaled(dc, surface, from, to);
        }
    }
}

// Draws at natural size, so dst is exactly as large as the image.
int CImage::DrawAt(HDC dc, int x, int y, int grey) {
    const RECT dst{x, y, x + m_width, y + m_height};
    return Draw(dc, &dst, nullptr, grey);
}

// Rotates by angle degrees about (cx, cy), 90 becoming kPi/2, by translating there, rotating and
// translating back. Save and restore leave the context's transform as it was. Only the colour
// surface is used.
int CImage::DrawRotated(HDC dc, int x, int y, int cx, int cy, float angle) {
    cairo_surface_t* surface = CurrentSurface(false);
    if (dc == nullptr || surface == nullptr) {
        return 0;
    }
    cairo_save(dc);
    cairo_translate(dc, cx, cy);
    cairo_rotate(dc, angle * kPi / 180.0);
    cairo_translate(dc, -cx, -cy);
    PaintScaled(dc, surface, WholeImage(), RECT{x, y, x + m_width, y + m_height});
    cairo_restore(dc);
    return 1;
}

// alpha is clamped to 0..1, so 1.5 paints fully opaque and -0.2 paints nothing visible.
int CImage::DrawAlpha(HDC dc, int x, int y, float alpha) {
    cairo_surface_t* surface = CurrentSurface(false);
    if (dc == nullptr || surface == nullptr) {
        return 0;
    }
    PaintScaled(dc, surface, WholeImage(), RECT{x, y, x + m_width, y + m_height},
                std::clamp(static_cast<double>(alpha), 0.0, 1.0));
    return 1;
}

// At zero references the image first removes its cache entry, only if the manager still maps the
// name to this object, and then deletes itself; nothing may touch it after the last Release.
void CImage::Release() {
    if (--m_refs > 0) {
        return;
    }
    if (m_resMgr != nullptr) {
        m_resMgr->ForgetImage(m_name, this);
    }
    delete this;
}

IImage* CImage::AddRef() {
    ++m_refs;
    return this;
}

// Stills ignore this; an index past the end selects frame 0.
void CImage::SelectFrame(unsigned index) {
    if (m_frames.size() > 1) {
        m_current = index < m_frames.size() ? index : 0;
    }
}

// Stills report 0, and an out-of-range index gives the delay of frame 0.
int CImage::GetFrameDelay(unsigned index) {
    if (m_frames.size() < 2) {
        return 0;
    }
    return m_frames[index < m_frames.size() ? index : 0].delayMs;
}

int CImage::SaveToFile(const char16_t* path) {
    cairo_surface_t* surface = CurrentSurface(false);
    if (path == nullptr || surface == nullptr) {
        return 0;
    }
    std::string target = Utf16ToUtf8(path);
    // An unnamed image saves as PNG. A name without an extension gives an empty one, which matches
    // any target and reaches no encoder, so 0 is returned.
    std::string extension = m_name.empty() ? ".png" : ExtensionOf(Utf16ToUtf8(m_name));
    // The format follows the image's own name; the extension is added unless the target
    // already carries it.
    if (!EndsWith(Lower(target), extension)) {
        target += extension;
    }
    // The kept bytes hold every frame, whichever frame is selected.
    if (extension == ".gif") {
        // Animations are kept as they came, without re-encoding.
        return WriteBytes(target, m_bytes) ? 1 : 0;
    }
    // The other formats encode only the current frame, with premultiplication undone; the rows are
    // tightly packed, hence the m_width * 4 row length for PNG.
    const std::vector<std::uint8_t> rgba = RgbaFromSurface(surface);
    int written = 0;
    if (extension == ".png") {
        written = stbi_write_png(target.c_str(), m_width, m_height, 4, rgba.data(), m_width * 4);
    } else if (extension == ".jpg" || extension == ".jpeg") {
        written = stbi_write_jpg(target.c_str(), m_width, m_height, 4, rgba.data(), kJpegQuality);
    } else if (extension == ".bmp") {
        written = stbi_write_bmp(target.c_str(), m_width, m_height, 4, rgba.data());
    } else {
        UiLog("no encoder for \"%s\"", extension.c_str());
    }
    return written != 0 ? 1 : 0;
}

} // namespace BrimbleUI
