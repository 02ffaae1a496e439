/*
 * Reads balloon tool tip templates from skin XML and shows one balloon at a time.
 * LoadToolTipTemplate fills a font, a text colour and up to eight orientation styles. Show
 * measures the wrapped text, adds the chosen style's margins and places the balloon so the pointer
 * tip lands on the given point, then opens a topmost pop-up whose message filter is this object.
 * The balloon closes on its timer, on a press outside it, on the next Show or on destruction, and
 * Close drops the node reference that Show took.
 */
#include "ui/controls/BalloonToolTip.h"

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/SystemKernel.h"
#include "ui/framework/WndKernel.h"
#include "ui/resources/TextPainter.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// Texts wrap at this width.
constexpr int kWrapWidth = 240;
// Used when Show is given a timeout of 0.
constexpr unsigned kDefaultTimeoutMs = 3000;

// Kept in the order of BalloonOrientation, because LoadToolTipTemplate stores element i at
// styles[i] and StyleFor looks a style up by the orientation's value.
const char16_t* const kStyleElements[] = {u"UpLeftStyle",    u"UpRightStyle",  u"DownLeftStyle",
                                          u"DownRightStyle", u"LeftUpStyle",   u"LeftDownStyle",
                                          u"RightUpStyle",   u"RightDownStyle"};

// The balloon's top-left for its size when the pointer's tip, `offset` along its edge, touches
// (x, y).
POINT PlaceBalloon(BalloonOrientation orientation, int offset, int width, int height, int x,
                   int y) {
    // Example for UITO_DOWNRIGHT with width 100, height 40, offset 20 and tip (300, 200): top-left
    // (220, 160). The tip then lies on the bottom edge, 20 from its right end. The default case
    // covers UITO_RIGHTDOWN and any other value.
    switch (orientation) {
    case UITO_UPLEFT:
        return POINT{x - offset, y};
    case UITO_UPRIGHT:
        return POINT{x - (width - offset), y};
    case UITO_DOWNLEFT:
        return POINT{x - offset, y - height};
    case UITO_DOWNRIGHT:
        return POINT{x - (width - offset), y - height};
    case UITO_LEFTUP:
        return POINT{x, y - offset};
    case UITO_LEFTDOWN:
        return POINT{x, y - (height - offset)};
    case UITO_RIGHTUP:
        return POINT{x - width, y - offset};
    default:
        return POINT{x - width, y - (height - offset)};
    }
}

} // namespace

std::shared_ptr<ToolTipTemplate> LoadToolTipTemplate(IXmlWndRes* res, IXmlNode* element) {
    if (element == nullptr) {
        return nullptr;
    }
    auto tip = std::make_shared<ToolTipTemplate>();
    if (IXmlNode* font = element->FindChild(u"Font")) {
        tip->font = SkinRef<IFont>::Adopt(LoadFont(res, font));
    }
    if (IXmlNode* color = element->FindChild(u"TextColor")) {
        LoadColor(res, color, tip->textColor);
    }
    for (size_t index = 0; index < tip->styles.size(); ++index) {
        IXmlNode* styleElement = element->FindChild(kStyleElements[index]);
        if (styleElement == nullptr) {
            continue;
        }
        OrientationStyle& style = tip->styles[index];
        style.present = true;
        // Without the attribute, the style's orientation is its own index.
        style.orientation = styleElement->GetAttributeInt(u"oriention", static_cast<int>(index));
        if (IXmlNode* offset = styleElement->FindChild(u"ShowPointOffset")) {
            style.pointOffset = offset->GetAttributeInt(u"offset", 0);
        }
        if (IXmlNode* background = styleElement->FindChild(u"Background")) {
            style.background = SkinRef<IBackground>::Adopt(LoadBackground(res, background));
        }
        if (IXmlNode* margins = styleElement->FindChild(u"ClientMarginInfo")) {
            LoadMarginInfo(res, margins, style.clientMargins);
        }
    }
    return tip;
}

CBrimbleBalloonToolTip::~CBrimbleBalloonToolTip() {
    Close();
}

// Uses the exact orientation's style when present, else the first present one, else null. If only
// DownLeftStyle exists, every orientation uses its look, but PlaceBalloon still places by the
// requested orientation.
const OrientationStyle* CBrimbleBalloonToolTip::StyleFor(BalloonOrientation orientation) const {
    const auto index = static_cast<size_t>(orientation);
    if (index < m_tip->styles.size() && m_tip->styles[index].present) {
        return &m_tip->styles[index];
    }
    for (const OrientationStyle& style : m_tip->styles) {
        if (style.present) {
            return &style;
        }
    }
    return nullptr;
}

IWindow* CBrimbleBalloonToolTip::Show(const char16_t* text, int x, int y,
                                      BalloonOrientation orientation, unsigned timeoutMs) {
    // Any balloon already shown is closed first, keeping one at a time.
    Close();
    m_text = text != nullptr ? text : u"";
    const OrientationStyle* style = StyleFor(orientation);
    // Without any style, the text gets a 4-pixel margin on each side.
    const MarginInfo margins = style != nullptr ? style->clientMargins : MarginInfo{4, 4, 4, 4};
    const TextSize size = MeasureWrappedText(m_tip->font.Get(), m_text, kWrapWidth);
    // Content is at least 1 pixel, so empty text still opens a window. With margins of 4 and text
    // 0 wide, the width is 4 + 1 + 4 = 9.
    const int width = margins.left + std::max(size.width, 1) + margins.right;
    const int height = margins.top + std::max(size.height, 1) + margins.bottom;
    const POINT at =
        PlaceBalloon(orientation, style != nullptr ? style->pointOffset : 0, width, height, x, y);
    auto* kernel = static_cast<CSystemKernel*>(CBrimbleApp::Instance().SystemKernel());
    m_node =
        AsKernel(kernel->CreatePopup(UIWC_WINDOW, UIWS_NOAPPWND | UIWS_TOPMOST, this, u"ToolTip",
                                     RECT{at.x, at.y, at.x + width, at.y + height}, nullptr));
    if (m_node == nullptr) {
        return nullptr;
    }
    // This reference is held until Close releases it.
    m_node->AddRef();
    if (style != nullptr && style->background) {
        m_node->SendMessageW(UIM_SETBACKGROUND, 0,
                             reinterpret_cast<LPARAM>(style->background->Copy()));
    }
    // The RECT's four fields carry the four margin widths, not a rectangle.
    const RECT inner{margins.left, margins.top, margins.right, margins.bottom};
    m_node->SendMessageW(UIM_SETMARGIN, 0, reinterpret_cast<LPARAM>(&inner));
    m_node->RegisterMouseAction();
    // The timer id is kept so that UIM_TIMER closes the balloon only for this timer.
    m_timer = m_node->SetTimer(timeoutMs != 0 ? timeoutMs : kDefaultTimeoutMs);
    m_node->InvalidateRect(nullptr);
    return m_node;
}

void CBrimbleBalloonToolTip::Close() {
    if (m_node == nullptr) {
        return;
    }
    // The members are cleared before the window is destroyed, so any Close reached again during
    // Destroy finds no node and returns.
    CWndKernel* node = m_node;
    m_node = nullptr;
    m_timer = 0;
    node->UnregisterMouseAction();
    node->Destroy();
    node->Release();
}

// The destructor is private, so the object ends only through this call. The destructor closes any
// open balloon.
void CBrimbleBalloonToolTip::Destroy() {
    delete this;
}

LRESULT CBrimbleBalloonToolTip::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                               int& handled) {
    switch (message) {
    case UIM_PAINT:
        handled = 1;
        if (auto* dc = reinterpret_cast<HDC>(wParam); dc != nullptr && m_node != nullptr) {
            SetTextColor(dc, m_tip->textColor);
            DrawText(dc, m_tip->font.Get(), m_text, m_node->ClientRect(), DT_WORDBREAK);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        handled = 1;
        // Presses outside come from anywhere on the screen and close the balloon.
        if (m_node != nullptr &&
            !RectContains(m_node->ClientRect(), POINT{LParamX(lParam), LParamY(lParam)})) {
            Close();
        }
        return 0;
    case UIM_TIMER:
        // A zero m_timer means no balloon is shown. Other timers are left unhandled.
        if (m_timer != 0 && wParam == m_timer) {
            handled = 1;
            Close();
        }
        return 0;
    default:
        return 0;
    }
}

} // namespace BrimbleUI
