/*
 * Runs a picture control: ProcessMessage sends image and animation requests to SetImage and
 * Animate, frame timers to NextFrame, and paints to Paint. All of these share the image, the
 * running timer id (0 when none) and the current frame index. Setting a new image stops the timer
 * and rewinds to frame 0 first. Animation is a chain of one timer per frame: NextFrame kills the
 * timer, advances the frame and arms a new timer with that frame's own delay. CreateImageCtrl
 * builds the control from its XML element and gives it its image through the same message a
 * program would send.
 */
#include "ui/controls/ImageCtrl.h"

#include "BrimbleUI/BrimbleMessages.h"

#include "ui/controls/ControlPlacement.h"
#include "ui/controls/ControlXml.h"
#include "ui/resources/SkinText.h"

namespace BrimbleUI {

namespace {

// The delay of a frame that names none.
constexpr int kDefaultFrameDelayMs = 100;

// The single word of a picture's "style", matched whole.
std::uint32_t PictureStyleBits(const char16_t* word) {
    // Only one of these three words is recognised per picture; any other word, or none, gives 0,
    // which Paint draws stretched.
    static const StyleWord kStyles[] = {
        {u"Center", UIIS_CENTER}, {u"Tile", UIIS_TILE}, {u"Stretch", UIIS_STRETCH}};
    if (word == nullptr) {
        return 0;
    }
    for (const StyleWord& style : kStyles) {
        // Case is ignored, so "tile" and "TILE" both give UIIS_TILE, but "Center Tile" matches
        // nothing.
        if (EqualsIgnoreCase(word, style.word)) {
            return style.bits;
        }
    }
    return 0;
}

} // namespace

LRESULT CImageCtrl::ProcessMessage(std::uint32_t message, WPARAM wParam, LPARAM lParam,
                                   int& handled) {
    // Cases that return handle the message fully; a timer that is not this picture's, and every
    // other message, goes on to CWndKernel.
    handled = 1;
    switch (message) {
    case UIM_IMAGE_SETIMAGE:
        return SetImage(reinterpret_cast<IImage*>(lParam));
    case UIM_IMAGE_ANIMATE:
        return Animate(wParam != 0);
    case UIM_TIMER:
        if (m_timer != 0 && wParam == m_timer) {
            NextFrame();
            return 0;
        }
        break;
    case UIM_PAINT:
        Paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        SetCursor(ws::Cursor::Hand);
        return 0;
    case WM_LBUTTONUP:
        if (Parent() != nullptr && IsEnabled()) {
            Parent()->SendMessageW(WM_COMMAND, 0, reinterpret_cast<LPARAM>(Name().c_str()));
            // The click may have closed the window the picture was part of.
            if (Host() == nullptr) {
                return 0;
            }
        }
        SetCursor(ws::Cursor::Hand);
        return 0;
    default:
        break;
    }
    return CWndKernel::ProcessMessage(message, wParam, lParam, handled);
}

LRESULT CImageCtrl::SetImage(IImage* image) {
    // The running timer was armed from the old image's frame delays, so it is stopped before the
    // image is replaced; the new image stays still at frame 0 until Animate is sent.
    StopAnimation();
    m_image = SkinRef<IImage>::Share(image);
    m_frame = 0;
    InvalidateRect(nullptr);
    return 1;
}

LRESULT CImageCtrl::Animate(bool start) {
    if (!m_image) {
        return 0;
    }
    if (!start) {
        StopAnimation();
    } else if (m_timer == 0 && m_image->GetFrameCount() >= 2) {
        StartFrameTimer();
    }
    return 1;
}

void CImageCtrl::StopAnimation() {
    if (m_timer != 0) {
        KillTimer(m_timer);
        m_timer = 0;
    }
}

void CImageCtrl::StartFrameTimer() {
    const int delay = m_image->GetFrameDelay(m_frame);
    // A frame delay of 0 or less falls back to kDefaultFrameDelayMs, so a frame reporting 0 arms a
    // 100 ms timer.
    m_timer = SetTimer(static_cast<unsigned>(delay > 0 ? delay : kDefaultFrameDelayMs));
}

void CImageCtrl::NextFrame() {
    // The timer is re-armed for each frame instead of left running, because each frame may have a
    // different delay; if the image now has fewer than 2 frames, the chain ends here.
    StopAnimation();
    const unsigned frames = m_image ? m_image->GetFrameCount() : 0;
    if (frames < 2) {
        return;
    }
    // Wraps around: with 3 frames, frame 2 advances to 0.
    m_frame = (m_frame + 1) % frames;
    StartFrameTimer();
    InvalidateRect(nullptr);
}

void CImageCtrl::Paint(HDC dc) {
    if (dc == nullptr || !m_image) {
        return;
    }
    if (m_image->GetFrameCount() > 1) {
        m_image->SelectFrame(m_frame);
    }
    RECT client{};
    GetClientRect(&client);
    const int width = m_image->GetWidth();
    const int height = m_image->GetHeight();
    // Centring wins over tiling if both bits are set. With a client 100 wide and an image 40 wide,
    // the image starts at left + 30; a wider image gets a negative offset and overhangs both sides
    // equally.
    if ((Style() & UIIS_CENTER) != 0) {
        m_image->DrawAt(dc, client.left + (RectWidth(client) - width) / 2,
                        client.top + (RectHeight(client) - height) / 2, 0);
    } else if ((Style() & UIIS_TILE) != 0) {
        // With a step of 0 the loops below would never move x or y past the client edge.
        if (width <= 0 || height <= 0) {
            return;
        }
        for (int x = client.left; x < client.right; x += width) {
            for (int y = client.top; y < client.bottom; y += height) {
                m_image->DrawAt(dc, x, y, 0);
            }
        }
    } else {
        // Any style without the centre or tile bit, including UIIS_STRETCH and 0, fills the whole
        // client rect.
        m_image->DrawInRect(dc, &client, 0, 1);
    }
}

IWindow* CreateImageCtrl(IWindow* parent, IXmlWndRes* res, IXmlNode* element) {
    const ControlXml xml(res, element, u"Picture");
    if (!xml.IsValid()) {
        return nullptr;
    }
    // One word, from the first "style" along the chain.
    const std::uint32_t style = PictureStyleBits(xml.FirstAttribute(u"style"));
    CWndKernel* control = PlaceControl(parent, xml, UIWC_IMAGE, style, Reuse::Always);
    if (control == nullptr) {
        return nullptr;
    }
    if (IXmlNode* imageElement = xml.First(u"Image")) {
        // If the load fails, the picture is still created, just without an image.
        const auto image = SkinRef<IImage>::Adopt(LoadImageW(res, imageElement));
        if (image) {
            control->SendMessageW(UIM_IMAGE_SETIMAGE, 0, reinterpret_cast<LPARAM>(image.Get()));
        }
    }
    control->ShowWindow(1, 0);
    return control;
}

} // namespace BrimbleUI
