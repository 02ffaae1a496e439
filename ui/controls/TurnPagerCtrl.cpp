/*
 * Implements a page turner that draws "current / count" between two optional child arrow buttons
 * named "Left" and "Right". Arrow clicks, arrow keys and Page keys never change the page
 * themselves. They ask the parent with UIM_PAGERPREV or UIM_PAGERNEXT, and the parent sets the
 * current page and the count back with messages that also enable or disable the arrows.
 * CreatePagerCtrl builds the turner and its arrows from skin XML, then sends UIM_PAGERINIT so the
 * parent can supply the pages.
 */
#include "ui/controls/TurnPagerCtrl.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"
#include "ui/layout/PositionWords.h"
#include "ui/resources/Backgrounds.h"
#include "ui/resources/TextPainter.h"

#include <algorithm>
#include <string>

namespace BrimbleUI {

namespace {

// Page numbers travel as 32-bit values.
constexpr long kLargestPage = 0x7FFFFFFF;

CWndKernel* Arrow(const CWndKernel& pager, const char16_t* name) {
    // Returns the first child with that name, or null when that arrow was never created.
    for (CWndKernel* child : pager.Children()) {
        if (child->Name() == name) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

LRESULT CTurnPagerCtrl::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                       int& handled) {
    handled = 1;
    switch (message) {
    case UIM_SETCURPAGE:
        // The current page is clamped only to the 32-bit range here, not to the count.
        m_current = static_cast<long>(std::clamp<LPARAM>(lParam, 0, kLargestPage));
        UpdateArrows();
        return 1;
    case UIM_SETPAGECOUNT:
        m_count = static_cast<long>(std::clamp<LPARAM>(lParam, 0, kLargestPage));
        // A new count pulls the current page into 1 through count. For example, count 5 with
        // current 8 gives 5, and count 0 gives 0.
        m_current = m_count == 0 ? 0 : std::clamp(m_current, 1L, m_count);
        UpdateArrows();
        return 1;
    case UIM_STATIC_SETFONT:
        m_font = SkinRef<IFont>::Share(reinterpret_cast<IFont*>(lParam));
        InvalidateRect(nullptr);
        return 1;
    case UIM_STATIC_SETCOLOR:
        if (const auto* color = reinterpret_cast<const Color*>(lParam)) {
            m_color = *color;
        }
        InvalidateRect(nullptr);
        return 1;
    case WM_COMMAND: {
        // lParam is read as a name string. A null lParam, or any name other than the two arrows,
        // does nothing.
        const std::u16string_view arrow =
            lParam != 0 ? reinterpret_cast<const char16_t*>(lParam) : u"";
        if (arrow == u"Left") {
            Turn(UIM_PAGERPREV);
        } else if (arrow == u"Right") {
            Turn(UIM_PAGERNEXT);
        }
        return 0;
    }
    case UIM_QUERYTABSTOP:
        return 1;
    case WM_KEYDOWN:
        if (wParam == ws::VK_LEFT || wParam == ws::VK_PRIOR) {
            Turn(UIM_PAGERPREV);
            return 0;
        }
        if (wParam == ws::VK_RIGHT || wParam == ws::VK_NEXT) {
            Turn(UIM_PAGERNEXT);
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
        // A click takes focus so the turning keys reach the pager.
        SetFocus();
        return 0;
    case UIM_PAINT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

bool CTurnPagerCtrl::Turn(std::uint32_t request) {
    // The request code itself is the message, and the pager is passed in lParam.
    return NotifyParent(request, 0, reinterpret_cast<LPARAM>(static_cast<IWindow*>(this)));
}

void CTurnPagerCtrl::UpdateArrows() {
    if (CWndKernel* left = Arrow(*this, u"Left")) {
        // Left is enabled above page 1 and Right below the count. For example, 1 / 5 enables only
        // Right, and 0 / 0 enables neither.
        left->EnableWindow(m_current > 1 ? 1 : 0);
    }
    if (CWndKernel* right = Arrow(*this, u"Right")) {
        right->EnableWindow(m_current < m_count ? 1 : 0);
    }
    InvalidateRect(nullptr);
}

void CTurnPagerCtrl::Paint(HDC dc) {
    if (dc == nullptr) {
        return;
    }
    // The text stands between the arrows.
    RECT area = ClientRect();
    // The text area shrinks to the gap between visible arrows.
    if (const CWndKernel* left = Arrow(*this, u"Left"); left != nullptr && left->IsVisible()) {
        area.left = std::max(area.left, left->Rect().right);
    }
    if (const CWndKernel* right = Arrow(*this, u"Right"); right != nullptr && right->IsVisible()) {
        area.right = std::min(area.right, right->Rect().left);
    }
    const std::string pages = std::to_string(m_current) + " / " + std::to_string(m_count);
    // The text holds only digits, blanks and a slash, so widening each char gives the same
    // characters.
    const std::u16string text(pages.begin(), pages.end());
    unsigned format = DT_SINGLELINE | DT_END_ELLIPSIS;
    // The alignment comes from the style words "Center" and "VCenter" given to the factory.
    format |= (Style() & UIPS_CENTER) != 0 ? DT_CENTER : 0u;
    format |= (Style() & UIPS_VCENTER) != 0 ? DT_VCENTER : 0u;
    SetTextColor(dc, m_color);
    DrawText(dc, m_font.Get(), text, area, format);
}

// ---- the factory --------------------------------------------------------------------------------

namespace {

// An arrow: a child button as large as its normal image, pinned by the point its "Anchor" names
// to the same point of the turner, moved by its "Offset".
void MakeArrow(CWndKernel& pager, IXmlWndRes* res, IXmlNode* element, const char16_t* name) {
    if (element == nullptr) {
        return;
    }
    // The array index of each look is later passed as the button state number.
    static const char16_t* const kLooks[] = {u"Normal", u"Hover", u"Pushed", u"Disable"};
    SkinRef<IImage> images[4];
    for (size_t index = 0; index < 4; ++index) {
        if (IXmlNode* look = element->FindChild(kLooks[index])) {
            images[index] = SkinRef<IImage>::Adopt(LoadImageW(res, look));
        }
    }
    // Without a Normal image there is no arrow, and Arrow() later finds nothing by this name.
    if (!images[UIBL_NORMAL]) {
        return;
    }
    auto* range = new CRange;
    // The arrow is exactly as large as its Normal image.
    range->SetWidth(images[UIBL_NORMAL]->GetWidth());
    range->SetHeight(images[UIBL_NORMAL]->GetHeight());
    IXmlNode* anchor = element->FindChild(u"Anchor");
    IXmlNode* offset = element->FindChild(u"Offset");
    const CRange::Position at =
        PositionOf(anchor != nullptr ? anchor->GetAttribute(u"position", u"") : u"");
    range->AddAnchor(at, u"", at, offset != nullptr ? offset->GetAttributeInt(u"x", 0) : 0,
                     offset != nullptr ? offset->GetAttributeInt(u"y", 0) : 0);
    // held keeps the range's first reference until the function returns, while the raw pointer is
    // handed to PlaceControl and UIM_SETRANGE.
    const SkinRef<IRange> held = SkinRef<IRange>::Adopt(range);
    CWndKernel* arrow = PlaceControl(&pager, UIWC_BUTTON, 0, name, range, Reuse::OnSkinChange);
    if (arrow == nullptr) {
        return;
    }
    arrow->SendMessageW(UIM_SETRANGE, 0, reinterpret_cast<LPARAM>(range));
    for (WPARAM index = 0; index < 4; ++index) {
        if (!images[index]) {
            continue;
        }
        // Takes a reference for the background built from the image.
        images[index]->AddRef();
        const SkinRef<IBackground> look =
            SkinRef<IBackground>::Adopt(new CImageBackground(images[index].Get()));
        // Only the background is set for each state. The other fields are null, transparent or
        // zero.
        StateStyle style{look.Get(), nullptr, Color{0, 0, 0, 0}, 0};
        arrow->SendMessageW(UIM_BUTTON_SETSTATE, index, reinterpret_cast<LPARAM>(&style));
    }
    arrow->ShowWindow(1, 0);
}

} // namespace

IWindow* CreatePagerCtrl(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    static const StyleWord kStyles[] = {{u"Center", UIPS_CENTER}, {u"VCenter", UIPS_VCENTER}};
    const ControlXml xml(res, element, u"PagerCtrl");
    if (!xml.IsValid()) {
        return nullptr;
    }
    CWndKernel* pager =
        PlaceControl(parent, xml, UIWC_PAGER, xml.Style(kStyles), Reuse::OnSkinChange);
    if (pager == nullptr) {
        return nullptr;
    }
    if (SkinRef<IBackground> background = xml.FirstBackground(u"Background")) {
        pager->SendMessageW(UIM_SETBACKGROUND, 0, reinterpret_cast<LPARAM>(background.Detach()));
    }
    const SkinRef<IFont> font = xml.FirstFont();
    pager->SendMessageW(UIM_STATIC_SETFONT, 0, reinterpret_cast<LPARAM>(font.Get()));
    Color color{0, 0, 0, 0};
    if (IXmlNode* colorElement = xml.First(u"TextColor");
        colorElement != nullptr && LoadColor(res, colorElement, color) != 0) {
        pager->SendMessageW(UIM_STATIC_SETCOLOR, 0, reinterpret_cast<LPARAM>(&color));
    }
    MakeArrow(*pager, res, xml.First(u"Left"), u"Left");
    MakeArrow(*pager, res, xml.First(u"Right"), u"Right");
    // The size message comes after both arrows exist, so they are placed against the pager's
    // current size.
    pager->SendMessageW(WM_SIZE, 0, 0);
    pager->ShowWindow(1, 0);
    // The parent says how many pages there are.
    if (IWindow* owner = pager->GetParent()) {
        // The parent answers by sending the page count and the current page.
        owner->SendMessageW(UIM_PAGERINIT, 0,
                            reinterpret_cast<LPARAM>(static_cast<IWindow*>(pager)));
    }
    return pager;
}

} // namespace BrimbleUI
