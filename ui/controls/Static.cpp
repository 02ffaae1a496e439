/*
 * Runs a static text control. Messages set its font, an optional colour, a width cap and its text,
 * and painting uses a format derived from the style bits. With the fix style, each new text
 * resizes the control to the measured text plus its margins, limited by the width cap when that
 * style is on. CreateStatic sends the settings from the skin XML so that the font and the cap are
 * in place before the text is set and measured.
 */
#include "ui/controls/Static.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"
#include "ui/resources/TextPainter.h"

#include <cairo.h>

#include <algorithm>

namespace BrimbleUI {

namespace {

// Window coordinates travel in 16 bits; margins beyond that are damage.
constexpr int kLargestMargin = 32767;

} // namespace

LRESULT CStatic::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam, int& handled) {
    handled = 1;
    switch (message) {
    case UIM_STATIC_SETFONT:
        SetFont(reinterpret_cast<IFont*>(lParam));
        return 1;
    case UIM_STATIC_SETCOLOR:
        // A null pointer turns the colour off, so the text is drawn without setting a colour.
        if (const auto* color = reinterpret_cast<const Color*>(lParam)) {
            m_color = *color;
            m_hasColor = true;
        } else {
            m_hasColor = false;
        }
        InvalidateRect(nullptr);
        return 1;
    case UIM_STATIC_SETMAXWIDTH:
        // The cap is only stored, with no repaint; it applies from the next text set.
        m_maxWidth = static_cast<int>(std::min<WPARAM>(wParam, kLargestMargin));
        return 1;
    case UIM_SETTEXT:
        SetText(reinterpret_cast<const char16_t*>(lParam));
        return 1;
    case UIM_PAINT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

void CStatic::SetFont(IFont* font) {
    m_font = SkinRef<IFont>::Share(font);
    InvalidateRect(nullptr);
}

// Without the fix style the new text only repaints. With it, text 120 wide with margins 4 and 4
// asks for 128, which a cap of 100 cuts to 100.
void CStatic::SetText(const char16_t* text) {
    SetTextValue(text);
    InvalidateRect(nullptr);
    if ((Style() & UISS_FIX) == 0) {
        return;
    }
    const TextSize size = MeasureText(m_font.Get(), Text());
    long long width = static_cast<long long>(size.width) + Margins().left + Margins().right;
    const long long height = static_cast<long long>(size.height) + Margins().top + Margins().bottom;
    if ((Style() & UISS_MAXWIDTH) != 0 && m_maxWidth >= 0 && m_maxWidth < width) {
        width = m_maxWidth;
    }
    FitControlSize(*this, Range(), width, height);
}

// Multiline text wraps and ignores the alignment bits. Single-line text takes alignment only when
// not fixed, since a fixed control is already sized to its text. The path ellipsis replaces the
// end ellipsis.
unsigned CStatic::TextFormat() const {
    unsigned format = (Style() & UISS_PATHELLIPSIS) != 0 ? DT_PATH_ELLIPSIS : DT_END_ELLIPSIS;
    if ((Style() & UISS_MULTILINE) != 0) {
        return format | DT_EDITCONTROL | DT_WORDBREAK;
    }
    format |= DT_SINGLELINE;
    if ((Style() & UISS_FIX) == 0) {
        format |= (Style() & UISS_CENTER) != 0 ? DT_CENTER : 0u;
        format |= (Style() & UISS_VCENTER) != 0 ? DT_VCENTER : 0u;
        format |= (Style() & UISS_RIGHT) != 0 ? DT_RIGHT : 0u;
        format |= (Style() & UISS_BOTTOM) != 0 ? DT_BOTTOM : 0u;
    }
    return format;
}

// Empty text draws nothing. cairo_save and cairo_restore keep the colour change from reaching
// later drawing on the same context.
void CStatic::Paint(HDC dc) {
    if (dc == nullptr || Text().empty()) {
        return;
    }
    RECT client{};
    GetClientRect(&client);
    cairo_save(dc);
    if (m_hasColor) {
        SetTextColor(dc, m_color);
    }
    DrawText(dc, m_font.Get(), Text(), client, TextFormat());
    cairo_restore(dc);
}

// ---- the factory --------------------------------------------------------------------------------

IWindow* CreateStatic(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    static const StyleWord kStyles[] = {
        {u"Multiline", UISS_MULTILINE}, {u"Center", UISS_CENTER},
        {u"VCenter", UISS_VCENTER},     {u"Right", UISS_RIGHT},
        {u"Bottom", UISS_BOTTOM},       {u"Fix", UISS_FIX},
        {u"MaxWidth", UISS_MAXWIDTH},   {u"PathEllipsis", UISS_PATHELLIPSIS},
    };
    const ControlXml xml(res, element, u"Static");
    if (!xml.IsValid()) {
        return nullptr;
    }
    const std::uint32_t style = xml.Style(kStyles);
    CWndKernel* control = PlaceControl(parent, xml, UIWC_STATIC, style, Reuse::OnSkinChange);
    if (control == nullptr) {
        return nullptr;
    }
    if (SkinRef<IBackground> background = xml.FirstBackground(u"Background")) {
        control->SendMessageW(UIM_SETBACKGROUND, 0, reinterpret_cast<LPARAM>(background.Detach()));
    }
    if (RECT margins{}; xml.FirstMargins(margins)) {
        control->SendMessageW(UIM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&margins));
    }
    const SkinRef<IFont> font = xml.FirstFont();
    control->SendMessageW(UIM_STATIC_SETFONT, 0, reinterpret_cast<LPARAM>(font.Get()));
    Color color{0, 0, 0, 0};
    // The colour is sent only when the last Color element loads; otherwise the control draws
    // without its own colour.
    if (IXmlNode* colorElement = xml.Last(u"Color");
        colorElement != nullptr && LoadColor(res, colorElement, color) != 0) {
        control->SendMessageW(UIM_STATIC_SETCOLOR, 0, reinterpret_cast<LPARAM>(&color));
    }
    // The cap is read only with the max-width style, and a missing element sends 0.
    if ((style & UISS_MAXWIDTH) != 0) {
        IXmlNode* maxWidth = xml.Last(u"MaxWidth");
        const int value = maxWidth != nullptr ? maxWidth->GetAttributeInt(u"value", 0) : 0;
        control->SendMessageW(UIM_STATIC_SETMAXWIDTH,
                              static_cast<WPARAM>(std::clamp(value, 0, kLargestMargin)), 0);
    }
    // An empty Text element sends no text.
    if (IXmlNode* text = xml.Last(u"Text"); text != nullptr && *text->GetText() != u'\0') {
        control->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(text->GetText()));
    }
    control->ShowWindow(1, 0);
    return control;
}

} // namespace BrimbleUI
