/*
 * Shared check-control behaviour, in two halves. ProcessMessage turns mouse input into a visual
 * state (Normal, Hover, Pushed) and calls the subclass's Act on a release that follows a press, or
 * on Space. CurrentLook picks one of eight looks from the check state, the focus, enablement and
 * that visual state, and Paint draws the look's image and then the caption. The factory half reads
 * the two XML look sets and hands each look over by UIM_CHECK_SETLOOK, then sends text, the
 * initial check state and centring. So the control gets its looks only through its message
 * interface.
 */
#include "ui/controls/CheckControl.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/framework/FrameWnd.h"
#include "ui/resources/TextPainter.h"

namespace BrimbleUI {

namespace {

// Pixels between the box image and the caption in Paint.
constexpr int kTextGap = 2;

} // namespace

LRESULT CCheckControl::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                      int& handled) {
    handled = 1;
    switch (message) {
    case UIM_CHECK_GETSTATE:
        return m_checked ? UICS_CHECKED : UICS_UNCHECKED;
    case UIM_CHECK_SETSTATE:
        // Checked wins when both bits are set; with neither bit, the state is left alone and the
        // call still returns 1.
        if ((wParam & UICS_CHECKED) != 0) {
            SetChecked(true);
        } else if ((wParam & UICS_UNCHECKED) != 0) {
            SetChecked(false);
        }
        return 1;
    case UIM_CHECK_SETLOOK:
        return SetLook(wParam, reinterpret_cast<const CheckLook*>(lParam));
    case UIM_SETTEXT:
        SetTextValue(reinterpret_cast<const char16_t*>(lParam));
        InvalidateRect(nullptr);
        return 1;
    case UIM_QUERYTABSTOP:
        return 1;
    case UIM_PAINT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_MOUSEMOVE:
        m_mouseOver = true;
        // A move with the left button up ends any press, so a press that left the control and came
        // back no longer counts when released. Without a host the pressed flag is kept.
        if (Host() != nullptr && !Host()->Ui().IsKeyDown(ws::VK_LBUTTON)) {
            m_pressed = false;
        }
        SetState(m_pressed ? Pushed : Hover);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // a quick second click is a click too
        m_pressed = true;
        SetState(Pushed);
        return 0;
    case WM_LBUTTONUP: {
        // The flag is read before it is cleared, so Act runs only for a release that follows a
        // press on this control. Act comes last, since whoever hears of it may destroy the
        // control.
        const bool pressed = m_pressed;
        m_pressed = false;
        SetState(Hover);
        if (pressed && IsEnabled()) {
            Act();
        }
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == ws::VK_SPACE) {
            Act();
            return 0;
        }
        break;
    case WM_MOUSELEAVE:
        m_mouseOver = false;
        m_pressed = false;
        SetState(Normal);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case UIM_ENABLE:
        // Focus and enablement feed CurrentLook, so these messages repaint and then still go on to
        // the base class.
        InvalidateRect(nullptr);
        break;
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

void CCheckControl::SetChecked(bool checked) {
    if (checked != m_checked) {
        m_checked = checked;
        InvalidateRect(nullptr);
    }
}

LRESULT CCheckControl::SetLook(WPARAM which, const CheckLook* look) {
    // `which` carries the set (UICL_CHECKED or UICL_UNCHECKED) above the low byte and the look
    // index in it. Any other set, an index past UIBL_DISABLED or a null look is refused with 0.
    const WPARAM set = which & ~static_cast<WPARAM>(0xFF);
    const WPARAM index = which & 0xFF;
    if (look == nullptr || index > UIBL_DISABLED ||
        (set != UICL_CHECKED && set != UICL_UNCHECKED)) {
        return 0;
    }
    // Unchecked looks fill row 0 and checked looks row 1, the rows CurrentLook reads. Share is
    // used because the caller's own SkinRefs still hold the image and font. Marking the look
    // defined lets CurrentLook pick it instead of falling back.
    Look& target = m_looks[set == UICL_CHECKED ? 1 : 0][index];
    target.image = SkinRef<IImage>::Share(look->image);
    target.font = SkinRef<IFont>::Share(look->font);
    target.color = look->textColor;
    target.hasColor = look->hasColor != 0;
    target.defined = true;
    InvalidateRect(nullptr);
    return 1;
}

void CCheckControl::SetState(State state) {
    if (state != m_state) {
        m_state = state;
        InvalidateRect(nullptr);
    }
}

const CCheckControl::Look& CCheckControl::CurrentLook() {
    const bool focused = Host() != nullptr && Host()->GetFocus() == this;
    // With the focus and the pointer on it, the control shows what a click would make of it.
    const bool showChecked = focused && m_mouseOver ? !m_checked : m_checked;
    const Look* set = m_looks[showChecked ? 1 : 0];
    // The visual state doubles as the look index. Disabled overrides everything, and focus forces
    // the hover look even while pushed or not hovered.
    unsigned index = m_state;
    if (!IsEnabled()) {
        index = UIBL_DISABLED;
    } else if (focused) {
        index = UIBL_HOVER;
    }
    // A look never set falls back to the normal look of the same set; if that is unset too, it has
    // no image and no font.
    return set[index].defined ? set[index] : set[UIBL_NORMAL];
}

void CCheckControl::Paint(HDC dc) {
    if (dc == nullptr) {
        return;
    }
    const Look& look = CurrentLook();
    RECT client = ClientRect();
    // The image sits at the left edge, centred vertically: client height 20 and image height 13
    // give top + 3. The caption starts kTextGap pixels after the image; without an image it takes
    // the whole client area.
    if (look.image) {
        const int width = look.image->GetWidth();
        look.image->DrawAt(dc, client.left,
                           client.top + (RectHeight(client) - look.image->GetHeight()) / 2, 0);
        client.left += width + kTextGap;
    }
    if (Text().empty()) {
        return;
    }
    SetTextColor(dc, look.hasColor ? look.color : Color{0, 0, 0, 0});
    // The caption is drawn on one line, centred vertically and cut with an ellipsis.
    // UIRS_TEXTCENTER, which the factory sets from the TextCenter word, adds horizontal centring.
    unsigned format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    if ((Style() & UIRS_TEXTCENTER) != 0) {
        format |= DT_CENTER;
    }
    DrawText(dc, look.font.Get(), Text(), client, format);
}

// ---- the factories ------------------------------------------------------------------------------

namespace {

// One look element ("Normal", "Hover", ...) of a look set: its image, font and colour.
bool ReadCheckLook(IXmlWndRes* res, IXmlNode* element, SkinRef<IImage>& image, SkinRef<IFont>& font,
                   CheckLook& look) {
    // The caller skips a missing look element. An element without Image or Font leaves those
    // SkinRefs empty.
    if (element == nullptr) {
        return false;
    }
    if (IXmlNode* imageElement = element->FindChild(u"Image")) {
        // Adopt takes the loader's reference. The caller's SkinRefs keep the objects alive until
        // SetLook has shared them.
        image = SkinRef<IImage>::Adopt(LoadImageW(res, imageElement));
    }
    if (IXmlNode* fontElement = element->FindChild(u"Font")) {
        font = SkinRef<IFont>::Adopt(LoadFont(res, fontElement));
    }
    look.image = image.Get();
    look.font = font.Get();
    look.textColor = Color{0, 0, 0, 0};
    look.hasColor = 0;
    if (IXmlNode* color = element->FindChild(u"TextColor")) {
        // hasColor takes LoadColor's result, so a colour that fails to load counts as none.
        look.hasColor = LoadColor(res, color, look.textColor);
    }
    return true;
}

void HandOverLookSet(CWndKernel& control, IXmlWndRes* res, IXmlNode* set, WPARAM which) {
    static const char16_t* const kLooks[] = {u"Normal", u"Hover", u"Pushed", u"Disable"};
    // A set counts only with a normal look that has an image.
    IXmlNode* normal = set != nullptr ? set->FindChild(u"Normal") : nullptr;
    // Without such a look, every look of this set's row stays undefined.
    if (normal == nullptr || normal->FindChild(u"Image") == nullptr) {
        return;
    }
    // Each look element present is sent with the set bits ORed with its index, the packing SetLook
    // splits apart. `look` points into locals that live through the send.
    for (WPARAM index = UIBL_NORMAL; index <= UIBL_DISABLED; ++index) {
        SkinRef<IImage> image;
        SkinRef<IFont> font;
        CheckLook look{};
        if (ReadCheckLook(res, set->FindChild(kLooks[index]), image, font, look)) {
            control.SendMessageW(UIM_CHECK_SETLOOK, which | index, reinterpret_cast<LPARAM>(&look));
        }
    }
}

} // namespace

std::uint32_t CheckStyleBits(const ControlXml& xml) {
    static const StyleWord kStyles[] = {{u"Checked", UICS_CHECKEDSTYLE},
                                        {u"UnChecked", UICS_UNCHECKEDSTYLE},
                                        {u"Group", UIRS_GROUP},
                                        {u"TextCenter", UIRS_TEXTCENTER}};
    return xml.Style(kStyles);
}

CWndKernel* CreateCheckControl(IWindow* parent, const ControlXml& xml, WndClass cls) {
    // The control is made or reused with style 0, so the wanted style bits are applied further
    // down.
    CWndKernel* control = PlaceControl(parent, xml, cls, 0, Reuse::OnSkinChange);
    if (control == nullptr) {
        return nullptr;
    }
    // Each set fills its own row of m_looks through UIM_CHECK_SETLOOK.
    HandOverLookSet(*control, xml.Res(), xml.First(u"UnCheckedStyle"), UICL_UNCHECKED);
    HandOverLookSet(*control, xml.Res(), xml.First(u"CheckedStyle"), UICL_CHECKED);
    // Text is sent only when it is non-empty, so a reused control with an empty Text element keeps
    // the caption it had.
    if (IXmlNode* text = xml.First(u"Text"); text != nullptr && *text->GetText() != u'\0') {
        control->SendMessageW(UIM_SETTEXT, 0, reinterpret_cast<LPARAM>(text->GetText()));
    }
    const std::uint32_t style = CheckStyleBits(xml);
    // Only the Checked word sets the state; without it, a reused control keeps its current check
    // state.
    if ((style & UICS_CHECKEDSTYLE) != 0) {
        control->SendMessageW(UIM_CHECK_SETSTATE, UICS_CHECKED, 0);
    }
    // PlaceControl replaced the style with 0, on a reused control as well, so centring has to be
    // added back here.
    if ((style & UIRS_TEXTCENTER) != 0) {
        control->SetStyle(control->Style() | UIRS_TEXTCENTER);
    }
    return control;
}

} // namespace BrimbleUI
