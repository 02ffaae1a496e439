/*
 * Implements the background resources: a shared reference count, where Copy adds a reference and
 * Destroy deletes the object when the last one goes, and solid, gradient and image drawing. Draw
 * returns 1 when the fill succeeds and 0 when it fails or gets a null device context or rectangle.
 */
#include "ui/resources/Backgrounds.h"

#include "ui/resources/PixelFill.h"

namespace BrimbleUI {

IBackground* CBackgroundBase::Copy() {
    ++m_refs;
    return this;
}

void CBackgroundBase::Destroy() {
    if (--m_refs == 0) {
        delete this;
    }
}

int CSolidBackground::Draw(HDC dc, const RECT* rect, int /*stretch*/) {
    return dc != nullptr && rect != nullptr && GradientFill(dc, *rect, m_color, m_color, true) ? 1
                                                                                               : 0;
}

int CFadeBackground::Draw(HDC dc, const RECT* rect, int /*stretch*/) {
    return dc != nullptr && rect != nullptr && GradientFill(dc, *rect, m_begin, m_end, m_horizontal)
               ? 1
               : 0;
}

CImageBackground::~CImageBackground() {
    if (m_image != nullptr) {
        m_image->Release();
    }
}

int CImageBackground::Draw(HDC dc, const RECT* rect, int stretch) {
    // Without an image nothing is drawn and 0 is returned.
    return m_image != nullptr ? m_image->DrawInRect(dc, rect, 0, stretch) : 0;
}

} // namespace BrimbleUI
