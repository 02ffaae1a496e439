#pragma once

#include "BrimbleUI/BrimbleResources.h"

namespace BrimbleUI {

// Reference counting shared by the three kinds of background.
class CBackgroundBase : public IBackground {
public:
    IBackground* Copy() override;
    void Destroy() override;

protected:
    CBackgroundBase() = default;
    ~CBackgroundBase() override = default;

private:
    int m_refs = 1;
};

// One colour over the whole rectangle.
class CSolidBackground final : public CBackgroundBase {
public:
    explicit CSolidBackground(Color color) : m_color(color) {}
    int Draw(HDC dc, const RECT* rect, int stretch) override;

private:
    Color m_color;
};

// A gradient from the begin colour at the left (or top) to the end colour at the right (or
// bottom).
class CFadeBackground final : public CBackgroundBase {
public:
    CFadeBackground(Color begin, Color end, bool horizontal)
        : m_begin(begin), m_end(end), m_horizontal(horizontal) {}
    int Draw(HDC dc, const RECT* rect, int stretch) override;

private:
    Color m_begin;
    Color m_end;
    bool m_horizontal;
};

// An image; takes over one reference of it (null: the background draws nothing).
class CImageBackground final : public CBackgroundBase {
public:
    explicit CImageBackground(IImage* image) : m_image(image) {}
    int Draw(HDC dc, const RECT* rect, int stretch) override;

private:
    ~CImageBackground() override;
    IImage* m_image;
};

} // namespace BrimbleUI
