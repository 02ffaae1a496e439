#pragma once

#include "BrimbleUI/BrimbleTypes.h"

namespace BrimbleUI {

class CWndKernel;

// Paints a visible node and its visible descendants: the background into the window rectangle,
// then UIM_PAINT with the context's origin at the client top-left and clipped to the client
// area, then the children in list order inside that clip. `parentOrigin` is where the parent's
// client area starts on the context; `clip` (context coordinates) skips nodes outside it.
void PaintNodeTree(CWndKernel* node, HDC dc, const RECT* clip, POINT parentOrigin);

} // namespace BrimbleUI
