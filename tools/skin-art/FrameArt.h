#pragma once

#include "Canvas.h"

namespace skinart {

// The main window's background (window size): panel, title area, emblem and the game's name.
void DrawMainBackground(Canvas& canvas);
// The sunken field behind the folder path, with room for the Browse button at its right end.
void DrawPathField(Canvas& canvas);
// The empty progress bar.
void DrawProgressTrack(Canvas& canvas);
// The filled part of the progress bar. The skin stretches it to the filled width, so it
// changes only from top to bottom.
void DrawProgressFill(Canvas& canvas);
// The application icon: the emblem alone.
void DrawAppIcon(Canvas& canvas);

} // namespace skinart
