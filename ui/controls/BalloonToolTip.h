#pragma once

#include "BrimbleUI/BrimblePopups.h"
#include "BrimbleUI/BrimbleWindow.h"

#include "ui/resources/SkinRef.h"

#include <array>
#include <memory>
#include <string>

namespace BrimbleUI {

class CWndKernel;

// The look of a balloon for one pointer orientation: the background (with the pointer drawn in
// it), where along its edge the pointer's tip lies, and the margins of the text inside it.
struct OrientationStyle {
    bool present = false;
    int orientation = 0; // the style's "oriention" attribute, as the skin gives it
    int pointOffset = 0;
    SkinRef<IBackground> background;
    MarginInfo clientMargins{0, 0, 0, 0};
};

struct ToolTipTemplate {
    SkinRef<IFont> font;
    Color textColor{0, 0, 0, 255};
    std::array<OrientationStyle, 8> styles; // by BalloonOrientation
};

// Reads a "ToolTipTemplate" element: "Font", "TextColor" and the styles "UpLeftStyle" ..
// "RightDownStyle", each with the attribute "oriention" and the children "ShowPointOffset"
// ("offset"), "Background" and "ClientMarginInfo". Null for a missing element.
std::shared_ptr<ToolTipTemplate> LoadToolTipTemplate(IXmlWndRes* res, IXmlNode* element);

// Balloon tool tips of one template: one balloon at a time, in a pop-up window whose owner filter
// the template is.
class CBrimbleBalloonToolTip final : public IBalloonToolTipTemplate, public IMessageFilter {
public:
    explicit CBrimbleBalloonToolTip(std::shared_ptr<ToolTipTemplate> tip) : m_tip(std::move(tip)) {}
    CBrimbleBalloonToolTip(const CBrimbleBalloonToolTip&) = delete;
    CBrimbleBalloonToolTip& operator=(const CBrimbleBalloonToolTip&) = delete;

    IWindow* Show(const char16_t* text, int x, int y, BalloonOrientation orientation,
                  unsigned timeoutMs) override;
    void Close() override;
    void Destroy() override;
    LRESULT ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                           int& handled) override;

private:
    ~CBrimbleBalloonToolTip() override;
    const OrientationStyle* StyleFor(BalloonOrientation orientation) const;

    std::shared_ptr<ToolTipTemplate> m_tip;
    CWndKernel* m_node = nullptr;
    std::u16string m_text;
    unsigned m_timer = 0;
};

} // namespace BrimbleUI
