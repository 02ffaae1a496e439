/*
 * The start every control factory shares: find or make the control's window, place it from its
 * range, and hand the range over. A control is reused by its parent's child of the same name and
 * class, depending on the Reuse rule and whether the resource manager is reloading a skin.
 * FitControlSize later resizes controls that fit their content and makes the parent lay out again.
 */
#include "ui/controls/ControlPlacement.h"

#include "BrimbleUI/BrimbleApp.h"
#include "BrimbleUI/BrimbleMessages.h"

#include "ui/framework/SystemKernel.h"
#include "ui/framework/WndKernel.h"
#include "ui/resources/ResMgr.h"
#include "ui/resources/SkinRef.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// Window coordinates travel in 16 bits.
constexpr long long kLargestSize = 32767;

} // namespace

bool SkinChangeRunning() {
    return static_cast<CResMgr*>(CBrimbleApp::Instance().ResourceMgr())->IsReloading();
}

CWndKernel* PlaceControl(IWindow* parent, WndClass cls, std::uint32_t style, const char16_t* name,
                         IRange* range, Reuse reuse, TopLevel topLevel) {
    // Only a child with the same name and class counts; a child of another class is ignored, and a
    // new window is made.
    CWndKernel* existing = parent != nullptr ? AsKernel(parent->GetChild(name)) : nullptr;
    if (existing != nullptr && existing->ClassId() != cls) {
        existing = nullptr;
    }
    const bool skinChange = SkinChangeRunning();
    // Always reuses whenever such a child is found, while OnSkinChange reuses only during a
    // reload. The style is replaced, not merged.
    if (existing != nullptr && (reuse == Reuse::Always || skinChange)) {
        existing->SetStyle(style);
        return existing;
    }
    // With Always, a skin change never adds a control that was not there before.
    if (reuse == Reuse::Always && skinChange) {
        return nullptr;
    }
    RECT rect{0, 0, 1, 1};
    if (range != nullptr) {
        range->GetRect(parent, &rect);
    }
    auto* kernel = static_cast<CSystemKernel*>(CBrimbleApp::Instance().SystemKernel());
    // Only a parent-less Popup request makes a pop-up; every other request goes through CreateWnd.
    if (parent == nullptr && topLevel == TopLevel::Popup) {
        return AsKernel(kernel->CreatePopup(cls, style, nullptr, name, rect, nullptr));
    }
    return AsKernel(kernel->CreateWnd(parent, cls, style, nullptr, name, &rect, nullptr));
}

CWndKernel* PlaceControl(IWindow* parent, const ControlXml& xml, WndClass cls, std::uint32_t style,
                         Reuse reuse, TopLevel topLevel) {
    const SkinRef<IRange> range = SkinRef<IRange>::Adopt(xml.LoadFirstRange());
    CWndKernel* control =
        PlaceControl(parent, cls, style, xml.Name(), range.Get(), reuse, topLevel);
    if (control != nullptr) {
        // The range is handed over to a reused control too, so a skin change installs the new
        // skin's range. `range` releases its own reference on return.
        control->SendMessageW(UIM_SETRANGE, 0, reinterpret_cast<LPARAM>(range.Get()));
    }
    return control;
}

void FitControlSize(CWndKernel& control, IRange* range, long long width, long long height) {
    // Sizes are clamped to 0..32767: a width of 40000 becomes 32767, and -5 becomes 0.
    const int fitWidth = static_cast<int>(std::clamp(width, 0LL, kLargestSize));
    const int fitHeight = static_cast<int>(std::clamp(height, 0LL, kLargestSize));
    RECT window{};
    control.GetWindowRect(&window);
    // An unchanged size returns early, with no move and no relayout of the parent.
    if (RectWidth(window) == fitWidth && RectHeight(window) == fitHeight) {
        return;
    }
    control.SetWindowPos(nullptr, 0, 0, fitWidth, fitHeight, UISWP_NOMOVE | UISWP_NOZORDER);
    // Only a CRange takes the new size; for any other range, or without a parent, the parent is
    // not told.
    auto* anchored = dynamic_cast<CRange*>(range);
    if (anchored != nullptr && control.GetParent() != nullptr) {
        anchored->SetWidth(fitWidth);
        anchored->SetHeight(fitHeight);
        control.GetParent()->SendMessageW(WM_SIZE, 0, 0);
    }
}

} // namespace BrimbleUI
