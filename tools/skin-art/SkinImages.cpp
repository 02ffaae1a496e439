/*
 * Lists every skin image with its entry name, its size and its drawing function, and uses that
 * list both to render all images into a folder and to find one by name. Fixed images take the size
 * of the control they fill. Buttons are expanded into one image per look, named stem_suffix.png,
 * each sized to the button's box. The list is built anew on each call, so a lookup and a full
 * render always see the same images. Browse and the three push buttons have four looks each and
 * close and minimise have three, so the list holds 5 + 16 + 6 = 27 images.
 */
#include "SkinImages.h"

#include "ButtonArt.h"
#include "FrameArt.h"
#include "SkinGeometry.h"

#include <stdexcept>

namespace skinart {

namespace {

namespace g = geometry;

struct LookFile {
    Look look;
    const char* suffix;
};
constexpr LookFile kFourLooks[] = {{Look::Normal, "normal"},
                                   {Look::Hover, "hover"},
                                   {Look::Pushed, "press"},
                                   {Look::Disabled, "disable"}};

// The window buttons have three images: the skin shows the pushed one when they are disabled.
constexpr LookFile kThreeLooks[] = {
    {Look::Normal, "normal"}, {Look::Hover, "hover"}, {Look::Pushed, "press"}};

template <typename Looks, typename Draw>
void AddButton(std::vector<SkinImage>& images, const std::string& stem, const Box& box,
               const Looks& looks, Draw draw) {
    for (const LookFile& file : looks) {
        const Look look = file.look;
        // The lambda copies `draw` and `look`, so each std::function stays valid after this call
        // returns. For example, btn_save with Look::Hover becomes btn_save_hover.png at 26 by 26.
        images.push_back(SkinImage{stem + "_" + file.suffix + ".png", box.Width(), box.Height(),
                                   [draw, look](Canvas& canvas) { draw(canvas, look); }});
    }
}

void AddPushButton(std::vector<SkinImage>& images, const std::string& stem, PushButton button) {
    // All three push buttons use the Begin box's size, 90 by 30; only the PushButton value passed
    // to DrawPushButton differs.
    AddButton(images, stem, g::kBegin, kFourLooks,
              [button](Canvas& canvas, Look look) { DrawPushButton(canvas, button, look); });
}

} // namespace

std::vector<SkinImage> SkinImages() {
    std::vector<SkinImage> images{
        {"btn_main.png", g::kWindow.Width(), g::kWindow.Height(), DrawMainBackground},
        {"bg_pbr.png", g::kPath.Width(), g::kPath.Height(), DrawPathField},
        {"pbr_1.png", g::kProgress.Width(), g::kProgress.Height(), DrawProgressTrack},
        {"pbr_2.png", g::kProgress.Width(), g::kProgress.Height(), DrawProgressFill},
        {"app_icon.png", 64, 64, DrawAppIcon},
    };
    AddButton(images, "btn_save", g::kBrowse, kFourLooks, DrawBrowseButton);
    AddPushButton(images, "btn_start", PushButton::Start);
    AddPushButton(images, "btn_pause", PushButton::Pause);
    AddPushButton(images, "btn_install", PushButton::Install);
    AddButton(images, "btn_close", g::kClose, kThreeLooks, DrawCloseButton);
    AddButton(images, "btn_minimum", g::kMin, kThreeLooks, DrawMinimiseButton);
    return images;
}

SkinImage FindSkinImage(const std::string& name) {
    // Builds the whole list and moves the matching entry out of the temporary vector. If two
    // images had the same name, the first would win.
    for (SkinImage& image : SkinImages()) {
        if (image.name == name) {
            return std::move(image);
        }
    }
    throw std::runtime_error("the skin has no image " + name);
}

void RenderSkinImages(const std::filesystem::path& folder) {
    // Creates the folder and any missing parents before the first write.
    std::filesystem::create_directories(folder);
    for (const SkinImage& image : SkinImages()) {
        Canvas canvas(image.width, image.height);
        image.draw(canvas);
        canvas.WritePng(folder / image.name);
    }
}

} // namespace skinart
