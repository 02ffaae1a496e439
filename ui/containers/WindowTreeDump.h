#pragma once

#include "BrimbleUI/BrimbleWindow.h"

namespace BrimbleUI {

// Test probe. When the environment variable BRIMBLE_DUMP_TREE names a file, writes the window
// tree under `root` there as JSON: for each node its name, class, window rectangle (in the
// parent's client coordinates), screen rectangle, visibility, enabled state, text and children.
// Nothing happens without the variable. Called on the root's UI thread.
void DumpWindowTreeIfAsked(IWindow* root);

} // namespace BrimbleUI
