#pragma once

namespace skinart {

// A rectangle in pixels, right and bottom exclusive.
struct Box {
    int left;
    int top;
    int right;
    int bottom;
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
};

// The main window and where the anchors of MainDialog.xml place its controls, in window
// coordinates. The background is drawn around these places, so a change of the anchors there
// belongs here too; tests/skin checks that the XML still lays the controls out here and that
// the background is solid under them.
namespace geometry {
constexpr Box kWindow{0, 0, 493, 284};
// The visible panel; above it only the emblem reaches into the otherwise transparent top.
constexpr Box kPanel{4, 66, 489, 280};
constexpr int kPanelRadius = 10;

constexpr Box kPath{31, 159, 462, 189};
// The window buttons and Browse are larger than their glyphs, so that they are easy to hit; the
// glyphs keep their size in the middle. Begin is centred under the progress bar.
constexpr Box kBrowse{432, 161, 458, 187};
constexpr Box kBegin{202, 237, 292, 267};
constexpr Box kProgress{32, 197, 461, 211};
constexpr Box kDownloadSize{276, 212, 392, 234};
constexpr Box kDownloadSpeed{396, 212, 457, 234};
constexpr Box kVersionText{178, 131, 251, 156};
constexpr Box kVersion{254, 131, 389, 156};
constexpr Box kClose{456, 71, 484, 99};
constexpr Box kMin{426, 71, 454, 95};
constexpr Box kInfo{32, 212, 272, 234};

// The path text stops this far from the field's right edge, leaving room for Browse.
constexpr int kPathMarginRight = 30;

// The emblem and the game's name in the title area.
constexpr double kEmblemX = 96;
constexpr double kEmblemY = 97;
constexpr double kEmblemRadius = 54;
constexpr int kTitleLeft = 178;
constexpr int kTitleBaseline = 116;
} // namespace geometry

} // namespace skinart
