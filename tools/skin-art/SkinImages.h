#pragma once

#include "Canvas.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace skinart {

// One image of the skin: its entry name, the size it is drawn at (the size of the control that
// shows it, so nothing is scaled) and how it is drawn.
struct SkinImage {
    std::string name;
    int width;
    int height;
    std::function<void(Canvas&)> draw;
};

// Every image MainDialog.xml names, and the application icon.
std::vector<SkinImage> SkinImages();

// The image of that name; throws std::runtime_error for an unknown name.
SkinImage FindSkinImage(const std::string& name);

// Renders every image as a PNG file into `folder` (created when missing).
void RenderSkinImages(const std::filesystem::path& folder);

} // namespace skinart
