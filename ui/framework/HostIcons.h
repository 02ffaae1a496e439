#pragma once

namespace BrimbleUI {

class CFrameWnd;

// Gives a new host window the icons set on the resource manager.
void SetHostIcons(CFrameWnd& host);

} // namespace BrimbleUI
