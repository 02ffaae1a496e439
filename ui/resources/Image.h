#pragma once

#include "BrimbleUI/BrimbleResources.h"

#include <cairo.h>

#include <optional>
#include <string>
#include <vector>

namespace BrimbleUI {

class CResMgr;

// A decoded skin image (PNG, JPEG, GIF with its frames and delays, BMP), shared by reference
// count and cached by file name in the resource manager while it lives.
class CImage final : public IImage {
public:
    CImage(CResMgr* resMgr, std::u16string name, std::optional<MarginInfo> stretchMargins);
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Decodes the file's bytes, which the image keeps. False with a log line when they are not
    // an image.
    bool Decode(std::vector<char> bytes);

    int Draw(HDC dc, const RECT* dst, const RECT* src, int grey) override;
    int DrawInRect(HDC dc, const RECT* dst, int grey, int stretch) override;
    int DrawAt(HDC dc, int x, int y, int grey) override;
    int DrawRotated(HDC dc, int x, int y, int cx, int cy, float angle) override;
    int DrawAlpha(HDC dc, int x, int y, float alpha) override;
    int GetWidth() override { return m_width; }
    int GetHeight() override { return m_height; }
    void Release() override;
    IImage* AddRef() override;
    unsigned GetFrameCount() override { return static_cast<unsigned>(m_frames.size()); }
    void SelectFrame(unsigned index) override;
    int GetFrameDelay(unsigned index) override;
    int SaveToFile(const char16_t* path) override;

    // The pixels of the current frame (null when nothing decoded), for window icons and cursors.
    cairo_surface_t* Surface() { return CurrentSurface(false); }
    // Called when the resource manager forgets its cache.
    void DetachFromResMgr() { m_resMgr = nullptr; }

private:
    struct Frame {
        cairo_surface_t* surface = nullptr;
        cairo_surface_t* grey = nullptr;
        int delayMs = 0;
    };

    ~CImage() override;
    bool DecodeFrames(const std::vector<char>& bytes);
    bool DecodeStill(const std::vector<char>& bytes);
    cairo_surface_t* CurrentSurface(bool grey);
    void DrawNineGrid(HDC dc, cairo_surface_t* surface, const RECT& dst);
    RECT WholeImage() const { return RECT{0, 0, m_width, m_height}; }

    CResMgr* m_resMgr;
    std::u16string m_name;
    std::optional<MarginInfo> m_stretch;
    std::vector<char> m_bytes;
    std::vector<Frame> m_frames;
    unsigned m_current = 0;
    int m_width = 0;
    int m_height = 0;
    int m_refs = 1;
};

} // namespace BrimbleUI
