/*
 * Implements a skinned push button and the factory that builds it from XML. CreateButton reads the
 * Normal, Hover, Pushed and Disable looks along the template chain, an icon and a text, and passes
 * them to the button as messages. ProcessMessage stores them, follows Normal, Hover and Pushed
 * from mouse messages, and paints the current look's background, the icon and centred single-line
 * text. A left press followed by a release sends the button's name to the parent as WM_COMMAND.
 */
#include "ui/controls/Button.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"
#include "ui/framework/FrameWnd.h"
#include "ui/resources/TextPainter.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// The gap between the client edge and the content, and between the icon and the text.
constexpr int kContentInset = 2;

} // namespace

LRESULT CButton::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam, int& handled) {
    handled = 1;
    switch (message) {
    case UIM_BUTTON_SETSTATE:
        return SetLook(wParam, reinterpret_cast<const StateStyle*>(lParam));
    case UIM_BUTTON_SETICON:
        return SetIcon(reinterpret_cast<IImage*>(lParam));
    case UIM_SETTEXT:
        SetText(reinterpret_cast<const char16_t*>(lParam));
        return 1;
    case UIM_PAINT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case UIM_QUERYTABSTOP:
        return 1;
    case WM_MOUSEMOVE:
        if (m_state == Normal) {
            SetState(Hover);
        }
        SetCursor(ws::Cursor::Hand);
        // Once the left button is up again, for example after a release elsewhere, the press is
        // dropped, so a later release here does not click.
        if (Host() != nullptr && !Host()->Ui().IsKeyDown(ws::VK_LBUTTON)) {
            m_pressed = false;
        }
        return 0;
    case WM_LBUTTONDOWN:
        SetState(Pushed);
        m_pressed = true;
        SetCursor(ws::Cursor::Hand);
        return 0;
    case WM_LBUTTONUP:
        SetState(Hover);
        // A false Click means the window was closed by the command, and the handler returns at
        // once.
        if (m_pressed && Parent() != nullptr && IsEnabled() && !Click()) {
            return 0;
        }
        m_pressed = false;
        SetCursor(ws::Cursor::Hand);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The focus button shows its hover look.
        InvalidateRect(nullptr);
        break;
    case WM_MOUSELEAVE:
        if (m_state != Normal) {
            SetState(Normal);
        }
        SetCursor(ws::Cursor::Arrow);
        break;
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

LRESULT CButton::SetLook(WPARAM index, const StateStyle* style) {
    // Only indices up to UIBL_DISABLED are accepted. A stored look is marked defined so
    // CurrentLook chooses it.
    if (index > UIBL_DISABLED || style == nullptr) {
        return 0;
    }
    Look& look = m_looks[index];
    look.background = SkinRef<IBackground>::Share(style->background);
    look.font = SkinRef<IFont>::Share(style->font);
    look.color = style->textColor;
    look.hasColor = style->hasColor != 0;
    look.defined = true;
    InvalidateRect(nullptr);
    return 1;
}

LRESULT CButton::SetIcon(IImage* icon) {
    if (icon == nullptr) {
        return 0;
    }
    m_icon = SkinRef<IImage>::Share(icon);
    InvalidateRect(nullptr);
    return 1;
}

void CButton::SetState(State state) {
    m_state = state;
    InvalidateRect(nullptr);
}

bool CButton::Click() {
    Parent()->SendMessageW(WM_COMMAND, 0, reinterpret_cast<LPARAM>(Name().c_str()));
    // The click may have closed the window the button was part of.
    return Host() != nullptr;
}

void CButton::SetText(const char16_t* text) {
    SetTextValue(text);
    InvalidateRect(nullptr);
    // Only UIBS_FIX buttons resize to their content. For text 50×16 with zero margins, the width
    // is 50 + 4 = 54 and the height 16 + 4 = 20. A 16×16 icon adds 16 + 2 to the width, giving 72.
    // The sums are made in long long.
    if ((Style() & UIBS_FIX) == 0) {
        return;
    }
    const TextSize size = MeasureText(m_looks[UIBL_NORMAL].font.Get(), Text());
    long long width = size.width + 2LL * kContentInset;
    long long height = size.height;
    if (m_icon) {
        width += m_icon->GetWidth() + kContentInset;
        height = std::max<long long>(height, m_icon->GetHeight());
    }
    FitControlSize(*this, Range(), width + static_cast<long long>(Margins().left) + Margins().right,
                   height + 2LL * kContentInset + Margins().top + Margins().bottom);
}

const CButton::Look& CButton::CurrentLook() {
    // Disabled wins over everything, and focus shows the hover look. A state without a defined
    // look falls back to Normal, so Pushed with no Pushed look draws as Normal.
    unsigned index = m_state;
    if (!IsEnabled()) {
        index = UIBL_DISABLED;
    } else if (Host() != nullptr && Host()->GetFocus() == this) {
        index = UIBL_HOVER;
    }
    return m_looks[index].defined ? m_looks[index] : m_looks[UIBL_NORMAL];
}

void CButton::Paint(HDC dc) {
    if (dc == nullptr) {
        return;
    }
    const Look& look = CurrentLook();
    RECT rect{};
    GetClientRect(&rect);
    if (look.background) {
        look.background->Draw(dc, &rect, 1);
    }
    // The content is drawn inside a 2-pixel inset on every side.
    rect = RECT{rect.left + kContentInset, rect.top + kContentInset, rect.right - kContentInset,
                rect.bottom - kContentInset};
    if (m_icon) {
        // The icon is centred vertically, and the text then starts after it plus the inset.
        m_icon->DrawAt(dc, rect.left, rect.top + (RectHeight(rect) - m_icon->GetHeight()) / 2, 0);
        rect.left += m_icon->GetWidth() + kContentInset;
    }
    if (!Text().empty()) {
        // A look without a colour draws its text with Color{0, 0, 0, 0}.
        SetTextColor(dc, look.hasColor ? look.color : Color{0, 0, 0, 0});
        DrawText(dc, look.font.Get(), Text(), rect,
                 DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
}

// ---- the factory --------------------------------------------------------------------------------

namespace {

// One look read along the template chain: background and font from their first occurrence, the
// colour from the first occurrence of the look element, or none when that one has no colour.
struct LookXml {
    bool present = false;
    SkinRef<IBackground> background;
    SkinRef<IFont> font;
    Color color{0, 0, 0, 0};
    bool hasColor = false;
};

// Walks every occurrence of the look element along the template chain. The first background and
// first font found are kept and later ones are not loaded.
LookXml ReadLook(const ControlXml& xml, const char16_t* element) {
    LookXml look;
    for (IXmlNode* node : xml.All(element)) {
        look.present = true;
        if (!look.background) {
            if (IXmlNode* background = node->FindChild(u"Background")) {
                look.background =
                    SkinRef<IBackground>::Adopt(LoadBackground(xml.Res(), background));
            }
        }
        if (!look.font) {
            if (IXmlNode* font = node->FindChild(u"Font")) {
                look.font = SkinRef<IFont>::Adopt(LoadFont(xml.Res(), font));
            }
        }
        if (IXmlNode* color = node->FindChild(u"TextColor")) {
            if (!look.hasColor) {
                look.hasColor = LoadColor(xml.Res(), color, look.color) != 0;
            }
        } else {
            look.hasColor = false;
        }
    }
    return look;
}

} // namespace

IWindow* CreateButton(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    // The style word "Fix" turns on UIBS_FIX, the resizing that SetText does.
    static const StyleWord kStyles[] = {{u"Fix", UIBS_FIX}};
    const ControlXml xml(res, element, u"Button");
    if (!xml.IsValid()) {
        return nullptr;
    }
    CWndKernel* button =
        PlaceControl(parent, xml, UIWC_BUTTON, xml.Style(kStyles), Reuse::OnSkinChange);
    if (button == nullptr) {
        return nullptr;
    }
    static const char16_t* const kLookElements[] = {u"Normal", u"Hover", u"Pushed", u"Disable"};
    // The index runs over the UIBL_ values up to UIBL_DISABLED, in the order of kLookElements.
    for (WPARAM index = 0; index <= UIBL_DISABLED; ++index) {
        const LookXml look = ReadLook(xml, kLookElements[index]);
        if (look.present) {
            StateStyle style{look.background.Get(), look.font.Get(), look.color,
                             look.hasColor ? 1 : 0};
            button->SendMessageW(UIM_BUTTON_SETSTATE, index, reinterpret_cast<LPARAM>(&style));
        }
    }
    if (IXmlNode* iconElement = xml.First(u"Icon")) {
        const auto icon = SkinRef<IImage>::Adopt(LoadImageW(res, iconElement));
        if (icon) {
            button->SendMessageW(UIM_BUTTON_SETICON, 0, reinterpret_cast<LPARAM>(icon.Get()));
        }
    }
    // An empty text element sets no text.
    if (IXmlNode* text = xml.First(u"Text"); text != nullptr && *text->GetText() != u'\0') {
        button->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(text->GetText()));
    }
    // The button is shown only after all its looks, icon and text are set.
    button->ShowWindow(1, 0);
    return button;
}

} // namespace BrimbleUI
