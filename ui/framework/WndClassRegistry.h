#pragma once

#include "BrimbleUI/BrimbleTypes.h"

namespace BrimbleUI {

class CWndKernel;

// Makes the node object of one window class.
using WndFactory = CWndKernel* (*)();

// The node classes beyond plain nodes (UIWC_WINDOW, always known) come from the control registry
// (ui/controls/ControlRegistry.cpp), which registers them all at start-up, before any window is
// created.
bool RegisterWndClass(WndClass cls, WndFactory factory);
// A new node of that class (one reference), or null for a class nobody registered.
CWndKernel* CreateNodeOfClass(WndClass cls);

} // namespace BrimbleUI
