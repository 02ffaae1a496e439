/*
 * Collects the resource manager's icons as views of raw pixels and sets them on a host window.
 */
#include "ui/framework/HostIcons.h"

#include "BrimbleUI/BrimbleApp.h"

#include "ui/framework/FrameWnd.h"
#include "ui/resources/Image.h"

#include <vector>

namespace BrimbleUI {

namespace {

void AppendIcon(HICON icon, std::vector<ws::BitmapView>& icons) {
    // Only a CImage with a cairo surface contributes; the surface is flushed so pending drawing
    // reaches the pixel data, and the view points into the surface's memory.
    auto* image = dynamic_cast<CImage*>(icon);
    cairo_surface_t* surface = image != nullptr ? image->Surface() : nullptr;
    if (surface == nullptr) {
        return;
    }
    cairo_surface_flush(surface);
    icons.push_back(ws::BitmapView{
        cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)});
}

} // namespace

void SetHostIcons(CFrameWnd& host) {
    IResMgr* resMgr = CBrimbleApp::Instance().ResourceMgr();
    std::vector<ws::BitmapView> icons;
    AppendIcon(resMgr->GetIcon(1), icons);
    // Icon 1 goes first; icon 0 is added only when it is a different object, so one shared icon is
    // not set twice.
    if (resMgr->GetIcon(0) != resMgr->GetIcon(1)) {
        AppendIcon(resMgr->GetIcon(0), icons);
    }
    // With no usable icon, the window's icons are left as they are.
    if (!icons.empty()) {
        host.Ui().SetWindowIcons(host.Window(), icons);
    }
}

} // namespace BrimbleUI
